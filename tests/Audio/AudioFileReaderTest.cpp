// Audio files whose headers lie or whose contents are broken, read whole for transcription and
// into one buffer: each ends in a clear error or in the samples the file really holds, never in
// memory set aside for what a header only announces.

#include "Audio/AudioFileReader.h"

#include "Audio/AudioFileConversion.h"
#include "Audio/AudioFileHelpers.h"
#include "Audio/RecorderTestSupport.h"
#include "Audio/SampleConverter.h"
#include "support/SystemLogCapture.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QString audioData(const char* name) {
    return TestEnvironment::dataPath(QStringLiteral("audio/") + QLatin1String(name));
}

// Writes interleaved floats through libsndfile and returns the path inside the test home. An empty
// path means the file could not be created, so callers assert on it before using the file.
QString writeSoundFile(const QString& name, int format, int rate, int channels,
                       const std::vector<float>& frames) {
    const QString path = TestEnvironment::home() + u'/' + name;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    // When writing, libsndfile takes the rate, channel count and format from info, so all three
    // must be set before this call.
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file) {
        return {};
    }
    // The count is in frames, not floats: 264600 floats of stereo make 132300 frames. Passing the
    // plain vector size would read past its end.
    sf_writef_float(file, frames.data(), sf_count_t(frames.size() / size_t(channels)));
    sf_close(file);
    return path;
}

TEST(AudioFileReader, BrokenAndHostileFilesEndInAClearError) {
    const QString text = TestEnvironment::home() + QStringLiteral("/notes.wav");
    {
        // The inner block closes the file, so the text is on disk before the reader opens it.
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("only some text, no audio\n");
    }
    struct Case {
        QString path;
        QString error;
    };
    // 4294967295 frames at 16 kHz would last 268435 s, or 74.57 hours, which the message rounds to
    // 74.6.
    const Case cases[] = {
        {audioData("flac-announcing-4294967295-frames.flac"),
         QStringLiteral(
             "The file's header gives it 74.6 hours; at most 4 hours can be transcribed at once.")},
        {audioData("flac-303-bytes-announcing-4294967295-frames.flac"),
         QStringLiteral(
             "The file's header gives it 74.6 hours; at most 4 hours can be transcribed at once.")},
        {audioData("flac-announcing-one-hour-in-43-bytes.flac"),
         QStringLiteral("The file could not be read to its end")},
        {audioData("flac-cut-short.flac"), QStringLiteral("The file could not be read to its end")},
        {audioData("wav-at-1-hz.wav"),
         QStringLiteral("The file's sample rate of 1 Hz is outside the rates that can be transcribed "
                        "(1000 to 768000 Hz).")},
        {audioData("wav-with-100-channels.wav"),
         QStringLiteral("The file has 100 channels; at most 64 can be transcribed.")},
        {text, QStringLiteral("The file is not an audio file that can be read")},
        {TestEnvironment::home() + QStringLiteral("/missing.wav"),
         QStringLiteral("The file is not an audio file that can be read")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto samples = recordingSamplesOfFile(c.path);
        ASSERT_FALSE(samples.ok());
        // Only the start of the message is compared, so an expected text may leave out whatever
        // detail follows it.
        EXPECT_TRUE(samples.error().startsWith(c.error)) << samples.error().toStdString();

        SystemLogCapture log;
        const PcmBufferPtr buffer = readIntoBuffer(c.path);
        if (buffer) {
            EXPECT_TRUE(log.contains(QStringLiteral("Cannot read into buffer ") + samples.error()));
        }
    }
}

TEST(AudioFileReader, AHeaderAnnouncingMoreThanTheFileHoldsReadsWhatIsThere) {
    // 4 GiB of data announced, none there.
    const auto samples = recordingSamplesOfFile(audioData("wav-announcing-4-gib-of-data.wav"));
    // Missing WAV data counts as an empty recording, not as an error, unlike the FLAC files above
    // that stop before their announced length.
    ASSERT_TRUE(samples.ok()) << samples.error().toStdString();
    EXPECT_TRUE(samples.value().empty());
}

TEST(AudioFileReader, SamplesThatAreNoNumbersReadAsSilence) {
    const PcmBufferPtr buffer = readIntoBuffer(audioData("wav-float-with-nan-and-infinity.wav"));
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer->frameLength(), 1600u);
    // Samples 1 and 2 are replaced one by one: the length stays 1600 and their neighbours keep
    // 0.5.
    const float* samples = buffer->floatChannel(0);
    EXPECT_EQ(samples[0], 0.5f);
    EXPECT_EQ(samples[1], 0.0f);
    EXPECT_EQ(samples[2], 0.0f);
    EXPECT_EQ(samples[3], 0.5f);
    // The path for transcription is checked over its whole result, because a NaN that reached a
    // resampling filter would spread to the neighbouring output samples.
    const auto converted = recordingSamplesOfFile(audioData("wav-float-with-nan-and-infinity.wav"));
    ASSERT_TRUE(converted.ok());
    for (const float sample : converted.value()) {
        ASSERT_TRUE(std::isfinite(sample));
    }
}

TEST(AudioFileReader, AFileLongerThanTheLimitIsRefused) {
    // The lowest accepted rate keeps both files small. With 1000 Hz and 4 hours the limit is
    // 14400000 frames.
    constexpr int rate = AudioFileLimits::minimumSampleRate;
    const uint64_t limit = uint64_t(AudioFileLimits::maximumDurationSeconds) * rate;

    // Announced by its header: refused before anything is decoded. The samples are a hole in
    // the file, so that it takes no room on disk.
    const QString announced =
        writeSoundFile(QStringLiteral("long.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_U8, rate, 1, {0.0f});
    ASSERT_FALSE(announced.isEmpty());
    {
        // That is 16200000 frames and just as many bytes, since 8-bit mono takes one byte a frame.
        const uint64_t fourAndAHalfHours = limit + limit / 8;
        QFile file(announced);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The offsets here rely on a plain 44-byte WAV header, with the RIFF size at byte 4 and
        // the data size at byte 40.
        ASSERT_TRUE(file.resize(44 + qint64(fourAndAHalfHours)));
        // The RIFF size counts everything after its own field: the data and the 36 header bytes
        // that remain.
        const uint32_t riffSize = uint32_t(36 + fourAndAHalfHours);
        const auto dataSize = uint32_t(fourAndAHalfHours);
        file.seek(4);
        // WAV sizes are little-endian and the integer is written as it lies in memory, so this
        // needs a little-endian machine.
        file.write(reinterpret_cast<const char*>(&riffSize), 4);
        file.seek(40);
        file.write(reinterpret_cast<const char*>(&dataSize), 4);
    }
    const auto opened = AudioFileReader::open(announced);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(
        opened.error(),
        QStringLiteral("The file's header gives it 4.5 hours; at most 4 hours can be transcribed at once."));

    // Not announced (a FLAC stream of unknown length): refused once the reading passes the limit.
    const QString unknown = writeSoundFile(QStringLiteral("long.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                                           rate, 1, std::vector<float>(size_t(limit + rate), 0.0f));
    // The stream really holds one second more than the limit, 14401000 samples, so the refusal
    // must come from counting what was decoded.
    ASSERT_FALSE(unknown.isEmpty());
    {
        // STREAMINFO's total sample count (36 bits from byte 21) set to 0: unknown.
        QFile file(unknown);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // The upper four bits of byte 21 end the bits-per-sample field and must survive; only the
        // lower four belong to the sample count.
        bytes[21] = char(bytes[21] & 0xF0);
        for (int i = 22; i < 26; ++i) {
            bytes[i] = 0;
        }
        // Reading left the position at the end. The bytes go back over the old ones at the same
        // length, so nothing needs truncating.
        file.seek(0);
        file.write(bytes);
    }
    auto reader = AudioFileReader::open(unknown);
    ASSERT_TRUE(reader.ok()) << reader.error().toStdString();
    std::vector<float> frames;
    uint64_t total = 0;
    // The loop is left through the expected error. A read of 0 frames would mean the end of the
    // file, and the assertion then stops the test instead of looping forever.
    for (;;) {
        const auto read = reader.value()->read(frames, 65536);
        if (!read) {
            EXPECT_EQ(read.error(),
                      QStringLiteral(
                          "The file lasts longer than 4 hours, the most that can be transcribed at once."));
            break;
        }
        ASSERT_GT(read.value(), 0u) << "the file ended before the limit";
        total += read.value();
    }
    // Only successful reads are added up. With full reads, 219 of them give 14352384 frames and
    // the next one would pass 14400000, so it has to fail.
    EXPECT_LE(total, limit);
}

TEST(AudioFileReader, AFileIsConvertedInChunksAsIfWhole) {
    // 3 s at 44.1 kHz stereo: the chunks do not fall on whole output samples.
    const auto tone = interleavedTone(132300, 44100, 2, 440, 0.5);
    const QString path =
        writeSoundFile(QStringLiteral("tone.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, tone);
    ASSERT_FALSE(path.isEmpty());
    const auto chunked = recordingSamplesOfFile(path);
    ASSERT_TRUE(chunked.ok());

    // The reference result comes from one converter fed the whole tone in a single call.
    auto converter = SampleConverter::make(AudioStreamFormat{AudioSampleType::float32, 44100, 2});
    std::vector<float> whole;
    converter->convertInterleaved(tone.data(), 132300, whole);
    // Without the flush the samples still held in the resampler would be missing and the sizes
    // would differ.
    converter->flush(whole);
    ASSERT_EQ(chunked.value().size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        ASSERT_NEAR(chunked.value()[i], whole[i], 1e-6f) << i;
    }
}

} // namespace
