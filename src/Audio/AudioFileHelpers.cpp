/*
 * Cuts, fades, copies and writes float audio held as one array per channel, converting to and from
 * the interleaved order that libsndfile uses. An edit flows one way: a file is decoded chunk by
 * chunk into a buffer, a time range is copied out of it, fades are applied to copies of its ends,
 * and the result is written as CAF. Times in seconds become frame numbers in one place, so
 * neighbouring cuts meet at the same frame. The functions keep no state between calls; failures
 * come back as null, none, 0 or an error text.
 */
#include "Audio/AudioFileHelpers.h"

#include "Audio/AudioFileReader.h"
#include "Audio/ConversionQuality.h"
#include "Foundation/ErrorReporting.h"
#include "Foundation/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <sndfile.h>

namespace {
using SndFile = std::unique_ptr<SNDFILE, int (*)(SNDFILE*)>;

// In write mode the caller must fill `info` beforehand, since the format of the new file is taken
// from it. The handle closes when the returned pointer goes out of scope; a failed open yields
// null, for which no close is made.
SndFile openFile(const QString& path, int mode, SF_INFO& info) {
    return SndFile(sf_open(QFile::encodeName(path).constData(), mode, &info), &sf_close);
}

// Fractions of a frame are dropped: 1.5 s at 44100 Hz is frame 66150.
uint32_t framePosition(double seconds, double rate) {
    const double position = seconds * rate;
    // Written as a negation so that NaN, for which every comparison is false, ends up at 0
    // together with negative times.
    if (!(position > 0)) {
        return 0;
    }
    // Converting a double that does not fit to an integer is undefined, so large positions stop at
    // UINT32_MAX.
    return position >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(position);
}

// The extensions libsndfile lists for one kind of format (major or simple).
void addFormatExtensions(int countCommand, int infoCommand, QStringList& extensions) {
    int count = 0;
    sf_command(nullptr, countCommand, &count, sizeof count);
    for (int index = 0; index < count; ++index) {
        SF_FORMAT_INFO info{};
        // The `format` field serves as input here: it carries the index of the entry asked for,
        // and the call overwrites it with the entry's format.
        info.format = index;
        if (sf_command(nullptr, infoCommand, &info, sizeof info) != 0 || info.extension == nullptr) {
            continue;
        }
        const QString extension = QString::fromLatin1(info.extension).toLower();
        // Header-less data cannot be opened without being told its format.
        if (extension != QLatin1String("raw") && extension != QLatin1String("vox") &&
            !extensions.contains(extension)) {
            extensions << extension;
        }
    }
}

} // namespace

QStringList readableAudioFileExtensions() {
    QStringList extensions;
    addFormatExtensions(SFC_GET_FORMAT_MAJOR_COUNT, SFC_GET_FORMAT_MAJOR, extensions);
    // The second call adds to the same list, so an extension already found among the major formats
    // is not added again.
    addFormatExtensions(SFC_GET_SIMPLE_FORMAT_COUNT, SFC_GET_SIMPLE_FORMAT, extensions);
    return extensions;
}

PcmBufferPtr readIntoBuffer(const QString& path) {
    auto opened = AudioFileReader::open(path);
    if (!opened) {
        return nullptr;
    }
    AudioFileReader& reader = *opened.value();
    const AudioStreamFormat format = reader.format();
    // Grows with what is decoded: a header may announce far more than the file holds.
    std::vector<float> interleaved;
    // The file's size in bytes caps the number of frames reserved: a 1000-byte file announcing
    // 1,000,000 stereo frames reserves room for 2000 floats. This is only a first guess, as a
    // compressed file may decode to more frames than it has bytes, and the vector then grows.
    interleaved.reserve(std::min<uint64_t>(reader.announcedFrames(), uint64_t(QFileInfo(path).size())) *
                        format.channels);
    // A failure ends the loop but does not discard the chunks before it; they still go into the
    // buffer below.
    std::optional<QString> failure;
    std::vector<float> frames;
    for (;;) {
        const auto read = reader.read(frames, ConversionQuality::fileChunkFrames);
        if (!read) {
            failure = read.error();
            break;
        }
        if (read.value() == 0) {
            break;
        }
        // Tested before the chunk is added, so the frame count still fits 32 bits when it is
        // narrowed below. The reader's own limit does not ensure this: four hours at 768000 Hz are
        // 11,059,200,000 frames, against 4,294,967,295 here. Dividing is fine because the reader
        // refuses files with fewer than one channel.
        if (interleaved.size() / format.channels + read.value() > UINT32_MAX) {
            failure = QStringLiteral("The file holds more frames than one buffer can.");
            break;
        }
        interleaved.insert(interleaved.end(), frames.begin(), frames.end());
    }
    const auto frameCount = uint32_t(interleaved.size() / format.channels);
    auto buffer = PcmBuffer::make(format, frameCount);
    for (uint32_t c = 0; c < format.channels; ++c) {
        float* channel = buffer->floatChannel(c);
        for (uint32_t i = 0; i < frameCount; ++i) {
            // Frame i of channel c lies at i * channels + c, so in stereo the second channel of
            // frame 3 is element 7. The index is widened first because the product can exceed 32
            // bits.
            channel[i] = interleaved[size_t(i) * format.channels + c];
        }
    }
    buffer->setFrameLength(frameCount);
    if (failure) {
        logError(QStringLiteral("Cannot read into buffer ") + *failure);
    } else {
        logError(QStringLiteral("Created buffer with format ") + buffer->formatDescription());
    }
    return buffer;
}

// None means that the file could not be opened; a file that fails midway still gives the samples
// decoded up to there.
std::optional<std::vector<std::vector<float>>> readFloatSamples(const QString& path) {
    auto buffer = readIntoBuffer(path);
    if (!buffer) {
        return std::nullopt;
    }
    return buffer->floatSamples();
}

Result<void, QString> writeBuffer(const QString& path, const PcmBuffer& buffer) {
    if (!buffer.hasFloatData()) {
        return fail(QStringLiteral("Only float buffers are written"));
    }
    SF_INFO info{};
    info.samplerate = int(buffer.format().sampleRate);
    info.channels = int(buffer.format().channels);
    info.format = SF_FORMAT_CAF | SF_FORMAT_FLOAT;
    auto file = openFile(path, SFM_WRITE, info);
    // With no handle to ask, libsndfile reports the reason for the last failed open through a null
    // one.
    if (!file) {
        return fail(QString::fromUtf8(sf_strerror(nullptr)));
    }
    const uint32_t channels = buffer.format().channels;
    std::vector<float> interleaved(size_t(buffer.frameLength()) * channels);
    for (uint32_t c = 0; c < channels; ++c) {
        for (uint32_t i = 0; i < buffer.frameLength(); ++i) {
            interleaved[size_t(i) * channels + c] = buffer.floatChannel(c)[i];
        }
    }
    // A count lower than requested, as on a full disk, is treated as a failure; the partly written
    // file stays on disk.
    if (sf_writef_float(file.get(), interleaved.data(), buffer.frameLength()) !=
        sf_count_t(buffer.frameLength())) {
        const QString error = QString::fromUtf8(sf_strerror(file.get()));
        reportError(CapturedError{QStringLiteral("AudioFile"), 0, error});
        return fail(error);
    }
    return {};
}

uint32_t copyFrames(PcmBuffer& destination, const PcmBuffer& source, uint32_t readOffset,
                    uint32_t frameCount) {
    const uint32_t space = destination.frameCapacity() - destination.frameLength();
    if (space == 0) {
        logError(QStringLiteral("AVAudioBuffer copy(from) - no capacity!"));
        return 0;
    }
    if (!(destination.format() == source.format())) {
        logError(QStringLiteral("AVAudioBuffer copy(from) - formats must match!"));
        return 0;
    }
    // A count of 0 stands for the source's whole length, which the minimum below then cuts to what
    // follows the offset. With 1000 source frames, offset 900 and count 0, at most 100 frames are
    // copied.
    const uint32_t count = frameCount == 0 ? source.frameLength() : frameCount;
    // The comparison comes first because the unsigned subtraction would wrap to a huge count for
    // an offset beyond the end.
    const uint32_t available = source.frameLength() > readOffset ? source.frameLength() - readOffset : 0;
    const uint32_t n = std::min({available, space, count});
    if (n == 0) {
        logError(QStringLiteral("AVAudioBuffer copy(from) - No frames to copy!"));
        return 0;
    }
    if (!destination.hasFloatData() || !source.hasFloatData()) {
        return 0;
    }
    for (uint32_t c = 0; c < destination.format().channels; ++c) {
        std::copy_n(source.floatChannel(c) + readOffset, n,
                    destination.floatChannel(c) + destination.frameLength());
    }
    // The length moves only after the samples are in place, as it also marks where they had to be
    // written.
    destination.setFrameLength(destination.frameLength() + n);
    return n;
}

void appendFrames(PcmBuffer& destination, const PcmBuffer& source, int64_t startingFrame,
                  uint32_t frameCount) {
    // All or nothing, unlike copyFrames, which shortens a request: a range that overruns either
    // buffer appends no frames and logs nothing. The sums are made in 64 bits so that they cannot
    // wrap and pass the test.
    if (!destination.hasFloatData() || !source.hasFloatData() || startingFrame < 0 ||
        uint64_t(startingFrame) + frameCount > source.frameLength() ||
        uint64_t(destination.frameLength()) + frameCount > destination.frameCapacity()) {
        return;
    }
    const uint32_t channels = std::min<uint32_t>(destination.format().channels, 2);
    for (uint32_t c = 0; c < channels && c < source.format().channels; ++c) {
        std::copy_n(source.floatChannel(c) + startingFrame, frameCount,
                    destination.floatChannel(c) + destination.frameLength());
    }
    destination.setFrameLength(destination.frameLength() + frameCount);
}

void appendFrames(PcmBuffer& destination, const PcmBuffer& source) {
    appendFrames(destination, source, 0, source.frameLength());
}

PcmBufferPtr extractSegment(const PcmBuffer& buffer, double startTime, double endTime) {
    const double rate = buffer.format().sampleRate;
    const uint32_t start = framePosition(startTime, rate);
    uint32_t end = framePosition(endTime, rate);
    // An end that maps to frame 0 means the end of the buffer. For 10 s at 44100 Hz, a start of 2
    // and an end of 0 select frames 88200 to 441000.
    if (end == 0) {
        end = buffer.frameLength();
    }
    if (end <= start) {
        logError(QStringLiteral("startSample must be before endSample"));
        return nullptr;
    }
    auto segment = PcmBuffer::make(buffer.format(), end - start);
    if (!segment) {
        logError(QStringLiteral("Failed to create edited buffer"));
        return nullptr;
    }
    // An end past the buffer is not an error: copyFrames takes the frames that exist and the
    // segment's length is shorter than its capacity. Only a start at or beyond the last frame
    // leaves nothing to copy and gives null.
    if (copyFrames(*segment, buffer, start, end - start) == 0) {
        logError(QStringLiteral("Failed to write to edited buffer"));
        return nullptr;
    }
    return segment;
}

namespace {
// `step` is added or subtracted per frame when linear, and multiplied in otherwise, where `rising`
// has no effect and the step alone sets the direction. The gain moves before it is used, so the
// first frame already has one step applied.
void applyFade(PcmBuffer& section, double gain, double step, bool linear, bool rising) {
    for (uint32_t i = 0; i < section.frameLength(); ++i) {
        gain = linear ? (rising ? gain + step : gain - step) : gain * step;
        // Holds the gain within 0 to 1, so a rising fade that arrives early stays at full level
        // instead of amplifying.
        gain = gain <= 0 ? 0 : std::min(gain, 1.0);
        for (uint32_t c = 0; c < section.format().channels; ++c) {
            section.floatChannel(c)[i] *= float(gain);
        }
    }
}
} // namespace

PcmBufferPtr fade(const PcmBufferPtr& buffer, double fadeIn, double fadeOut, bool linear) {
    if (!buffer->hasFloatData() || !(fadeIn > 0 || fadeOut > 0)) {
        logError(QStringLiteral("Error fading buffer, returning original..."));
        return buffer;
    }
    const double rate = buffer->format().sampleRate;
    const double duration = double(buffer->frameLength()) / rate;
    // Both kinds divide by the number of frames in the fade, so the overall change does not depend
    // on length or rate. Linear over 1 s at 44100 Hz adds 1/44100 per frame. For a length of 0 the
    // step is meaningless but unused, because no section is cut.
    const double inStep = linear ? 1.0 / (rate * fadeIn) : std::exp(2.302585092994046 / (rate * fadeIn));
    const double outStep = linear ? 1.0 / (rate * fadeOut) : std::exp(-3.2188758248682006 / (rate * fadeOut));
    // The sections are copies, so scaling them leaves the caller's buffer untouched.
    PcmBufferPtr in = fadeIn > 0 ? extractSegment(*buffer, 0, fadeIn) : nullptr;
    PcmBufferPtr out = fadeOut > 0 ? extractSegment(*buffer, duration - fadeOut, duration) : nullptr;
    if (in) {
        applyFade(*in, 0.01, inStep, linear, true);
    }
    if (out) {
        applyFade(*out, 1.0, outStep, linear, false);
    }
    auto result = PcmBuffer::make(buffer->format(), buffer->frameCapacity());
    if (!result) {
        return buffer;
    }
    auto appendFitting = [&](const PcmBuffer& part) {
        // appendFrames refuses a part that does not fit as a whole, so each part is first cut to
        // the room that is left.
        const uint32_t room = result->frameCapacity() - result->frameLength();
        appendFrames(*result, part, 0, std::min(room, part.frameLength()));
    };
    if (in) {
        appendFitting(*in);
    }
    // False when the fades meet or overlap, and then no unfaded part exists between them. With 10
    // s and fades of 2 s and 3 s, the middle runs from 2 s to 7 s.
    if (duration - fadeOut > fadeIn) {
        if (auto middle = extractSegment(*buffer, fadeIn, duration - fadeOut)) {
            appendFitting(*middle);
        }
    }
    if (out) {
        appendFitting(*out);
    }
    return result;
}

std::optional<QString> editAudioFile(const QString& source, const QString& destination, double startTime,
                                     double endTime, double fadeIn, double fadeOut) {
    auto buffer = readIntoBuffer(source);
    if (!buffer) {
        logError(QStringLiteral("Error reading into input buffer"));
        return std::nullopt;
    }
    auto edited = extractSegment(*buffer, startTime, endTime);
    if (!edited) {
        logError(QStringLiteral("Failed to create edited buffer"));
        return std::nullopt;
    }
    // The fades are measured from the ends of the cut segment, not of the source file. With
    // neither requested, the call is skipped, as fade() would log an error and hand back the same
    // buffer.
    if (fadeIn != 0 || fadeOut != 0) {
        edited = fade(edited, fadeIn, fadeOut);
    }
    QString target = destination;
    const QFileInfo info(destination);
    if (info.suffix().toLower() != QStringLiteral("caf")) {
        // The extra 1 removes the dot: "take.wav" becomes "take.caf", "take" becomes "take.caf",
        // and "take.CAF" is kept as it is. Callers need the returned path, since it can differ
        // from `destination`.
        target = (info.suffix().isEmpty() ? destination
                                          : destination.left(destination.size() - info.suffix().size() - 1)) +
                 QStringLiteral(".caf");
    }
    if (!writeBuffer(target, *edited)) {
        logError(QStringLiteral("Failed to write new file at ") + target);
        return std::nullopt;
    }
    return target;
}
