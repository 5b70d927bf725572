/*
 * Opens a sound file, checks its header against the limits, then hands out its samples in order as
 * the caller asks for chunks. The length is enforced twice: once on what the header claims, and
 * again on the frames counted while decoding, because a header may be wrong or give no length. A
 * failure leaves the caller's vector empty and returns a text to show.
 */
#include "Audio/AudioFileReader.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <sndfile.h>

void AudioFileReader::Closer::operator()(sf_private_tag* file) const {
    sf_close(file);
}

AudioFileReader::AudioFileReader(File file, const AudioStreamFormat& format, uint64_t announcedFrames)
    : file_(std::move(file)), format_(format), announcedFrames_(announcedFrames) {}

Result<std::unique_ptr<AudioFileReader>, QString> AudioFileReader::open(const QString& path) {
    // Zeroed because libsndfile reads the format field on opening and expects 0 for files that
    // describe themselves.
    SF_INFO info{};
    File file(sf_open(QFile::encodeName(path).constData(), SFM_READ, &info));
    if (!file) {
        return fail(QStringLiteral("The file is not an audio file that can be read (%1).")
                        .arg(QString::fromUtf8(sf_strerror(nullptr))));
    }
    if (info.samplerate < AudioFileLimits::minimumSampleRate ||
        info.samplerate > AudioFileLimits::maximumSampleRate) {
        return fail(QStringLiteral("The file's sample rate of %1 Hz is outside the rates that can be "
                                   "transcribed (%2 to %3 Hz).")
                        .arg(info.samplerate)
                        .arg(AudioFileLimits::minimumSampleRate)
                        .arg(AudioFileLimits::maximumSampleRate));
    }
    // Refusing zero channels lets callers divide by the channel count.
    if (info.channels < 1 || info.channels > AudioFileLimits::maximumChannels) {
        return fail(QStringLiteral("The file has %1 channels; at most %2 can be transcribed.")
                        .arg(info.channels)
                        .arg(AudioFileLimits::maximumChannels));
    }
    const AudioStreamFormat format{AudioSampleType::float32, double(info.samplerate),
                                   uint32_t(info.channels)};
    // Built before the length is checked because maximumFrames() needs the sample rate. A refusal
    // below destroys the reader, which closes the file.
    std::unique_ptr<AudioFileReader> reader(new AudioFileReader(std::move(file), format, 0));
    // A length that is not known is announced as the largest count.
    const auto announced = uint64_t(std::max<sf_count_t>(info.frames, 0));
    // Five hours at 16000 Hz are 288,000,000 frames, above the 230,400,000 allowed, and are
    // refused here. A file of unknown length passes and is held to the limit by read().
    if (info.frames != SF_COUNT_MAX && announced > reader->maximumFrames()) {
        return fail(QStringLiteral(
                        "The file's header gives it %1 hours; at most %2 hours can be transcribed at once.")
                        .arg(double(announced) / info.samplerate / 3600.0, 0, 'f', 1)
                        .arg(AudioFileLimits::maximumDurationSeconds / 3600));
    }
    reader->announcedFrames_ = std::min(announced, reader->maximumFrames());
    return reader;
}

uint64_t AudioFileReader::maximumFrames() const {
    // Multiplied in 64 bits: 48000 Hz gives 691,200,000 frames, but the highest rate allowed
    // exceeds 32 bits.
    return uint64_t(AudioFileLimits::maximumDurationSeconds) * uint64_t(format_.sampleRate);
}

Result<size_t, QString> AudioFileReader::read(std::vector<float>& frames, size_t frameCount) {
    // One frame more than the limit allows is asked for, so that a file just over it is noticed.
    const uint64_t room = maximumFrames() - std::min(framesRead_, maximumFrames()) + 1;
    const auto wanted = sf_count_t(std::min<uint64_t>(frameCount, room));
    frames.resize(size_t(wanted) * format_.channels);
    const sf_count_t read = sf_readf_float(file_.get(), frames.data(), wanted);
    // A short read without an error is simply the end of the file; only the error state tells the
    // two apart.
    if (read < 0 || (read < wanted && sf_error(file_.get()) != SF_ERR_NO_ERROR)) {
        frames.clear();
        return fail(QStringLiteral("The file could not be read to its end (%1).")
                        .arg(QString::fromUtf8(sf_strerror(file_.get()))));
    }
    framesRead_ += uint64_t(read);
    // The count stays above the limit, so later calls fail as well.
    if (framesRead_ > maximumFrames()) {
        frames.clear();
        return fail(
            QStringLiteral("The file lasts longer than %1 hours, the most that can be transcribed at once.")
                .arg(AudioFileLimits::maximumDurationSeconds / 3600));
    }
    // Cuts off the unfilled tail, so at the end of the file the vector is empty and the result is
    // 0.
    frames.resize(size_t(read) * format_.channels);
    std::replace_if(
        frames.begin(), frames.end(), [](float sample) { return !std::isfinite(sample); }, 0.0f);
    return size_t(read);
}
