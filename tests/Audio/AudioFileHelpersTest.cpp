/*
 * Checks the audio helpers on material whose length and level are known in advance, mostly at 16
 * kHz, where one second is 16000 frames. The buffer tests cut, copy and fade constant signals in
 * memory, so results can be compared sample by sample. The file tests write a WAV into the test
 * home first and then read, cut or measure it. Both kinds also try input that has to yield no
 * result.
 */
#include "Audio/AudioFileHelpers.h"

#include "Audio/RecorderTestSupport.h"
#include "Core/WavEncoding.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Despite the name each sample is 1.0, so after a fade a sample's value is the gain applied to it.
PcmBufferPtr ramp(uint32_t frames, uint32_t channels = 1, double rate = 16000) {
    auto buffer = PcmBuffer::make(AudioStreamFormat{AudioSampleType::float32, rate, channels}, frames);
    for (uint32_t c = 0; c < channels; ++c) {
        for (uint32_t i = 0; i < frames; ++i) {
            buffer->floatChannel(c)[i] = 1.0f;
        }
    }
    // A new buffer holds no valid frames until its length is set, whatever has been written into
    // it.
    buffer->setFrameLength(frames);
    return buffer;
}

TEST(AudioFileHelpers, ExtractsTimeRanges) {
    auto buffer = ramp(16000);
    auto all = extractSegment(*buffer, 0.5, 0);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->frameLength(), 8000u) << "an end of 0 means to the end";
    EXPECT_FALSE(extractSegment(*buffer, 0.5, 0.5));
    EXPECT_FALSE(extractSegment(*buffer, 0.6, 0.5));
    EXPECT_FALSE(extractSegment(*buffer, 1.0, 2.0)) << "nothing to copy from the end on";
}

TEST(AudioFileHelpers, CopiesOnlyWhatFitsAndOnlyBetweenEqualFormats) {
    auto source = ramp(100);
    auto destination = PcmBuffer::make(source->format(), 60);
    // 80 frames are asked for but 60 fit. Copying appends, so the next call finds no room.
    EXPECT_EQ(copyFrames(*destination, *source, 0, 80), 60u);
    EXPECT_EQ(copyFrames(*destination, *source), 0u) << "full";
    auto stereo = PcmBuffer::make(AudioStreamFormat{AudioSampleType::float32, 16000, 2}, 10);
    EXPECT_EQ(copyFrames(*stereo, *source), 0u);
}

TEST(AudioFileHelpers, FadesExponentiallyOrLinearly) {
    auto buffer = ramp(32000);
    auto faded = fade(buffer, 1.0, 0.0);
    ASSERT_NE(faded, buffer);
    // The values fit 0.01 * 10^((i + 1) / 16000): just above 0.01 at the first frame and 0.1 at
    // the last. After the fade the gain is 1.
    EXPECT_NEAR(faded->floatChannel(0)[0], 0.0100014f, 1e-6f);
    EXPECT_NEAR(faded->floatChannel(0)[15999], 0.1f, 1e-4f);
    EXPECT_FLOAT_EQ(faded->floatChannel(0)[20000], 1.0f);
    EXPECT_EQ(faded->frameLength(), 32000u);

    // Starts from the same buffer again, which the first fade left unchanged.
    auto linear = fade(buffer, 1.0, 1.0, true);
    EXPECT_FLOAT_EQ(linear->floatChannel(0)[15999], 1.0f);
    EXPECT_NEAR(linear->floatChannel(0)[31999], 0.0f, 1e-4f);
    EXPECT_EQ(fade(buffer, 0, 0), buffer);
}

TEST(AudioFileHelpers, EditsAFileIntoACafCut) {
    const QString source = TestEnvironment::home() + QStringLiteral("/source.wav");
    ASSERT_TRUE(writeWAVFile(interleavedTone(32000, 16000, 1, 200, 0.5), source));
    const auto samples = readFloatSamples(source);
    ASSERT_TRUE(samples);
    EXPECT_EQ(samples->front().size(), 32000u);

    const auto written =
        editAudioFile(source, TestEnvironment::home() + QStringLiteral("/cut.wav"), 0.5, 1.5);
    ASSERT_TRUE(written);
    // The result is a CAF file even when a .wav name is given, so the returned path is the one to
    // open. From 0.5 s to 1.5 s makes 16000 frames.
    EXPECT_TRUE(written->endsWith(QStringLiteral("/cut.caf")));
    auto cut = readIntoBuffer(*written);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->frameLength(), 16000u);
    EXPECT_FALSE(editAudioFile(TestEnvironment::home() + QStringLiteral("/missing.wav"),
                               TestEnvironment::home() + QStringLiteral("/x.caf"), 0, 1));
}

TEST(AudioFileHelpers, FileDurationUsesTheFilesOwnRate) {
    const QString path = TestEnvironment::home() + QStringLiteral("/long.wav");
    ASSERT_TRUE(writeWAVFile(std::vector<float>(160000, 0.0f), path));
    // 160000 frames at 16000 Hz are 10 s.
    EXPECT_DOUBLE_EQ(fileDuration(path).value(), 10.0);
    EXPECT_FALSE(fileDuration(TestEnvironment::home() + QStringLiteral("/none.wav")));
}

} // namespace
