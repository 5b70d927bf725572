/*
 * Checks voice detection and the two gain versions, one on plain vectors and one on audio buffers.
 * The samples are set or processed first, detection then marks the voiced ones, and normalisation
 * scales only those by the peak. The peak keeps its sign, so a negative one flips the samples.
 */
#include "Audio/AutoGain.h"

#include <gtest/gtest.h>

namespace {

TEST(AutoGain, SilenceStaysSilentAndUnvoiced) {
    AutoGainFloat gain;
    const auto result = gain.process(std::vector<float>(4000, 0.0f));
    EXPECT_EQ(result, std::vector<float>(4000, 0.0f));
    const auto mask = gain.detectVoiceActivity(800, 0.1f);
    EXPECT_TRUE(std::none_of(mask.begin(), mask.end(), [](bool voiced) { return voiced; }));
}

TEST(AutoGain, ABurstIsVoicedAroundItsWindowsAndScaledByTheSignedPeak) {
    std::vector<float> samples(4000, 0.001f);
    for (size_t i = 2000; i < 2100; ++i) {
        samples[i] = (i % 2) ? -0.5f : 0.25f;
    }
    AutoGain gain;
    gain.audioData = samples;
    const auto mask = gain.detectVoiceActivity(100, 0.1f);
    // Windows starting at 1901..2099 hold the burst; each marks half a window either side of its start.
    EXPECT_FALSE(mask[1850]);
    // The first window starts at 1901 and marks from 1901 - 50 = 1851; the last starts at 2099 and
    // marks up to 2148.
    EXPECT_TRUE(mask[1851]);
    EXPECT_TRUE(mask[2148]);
    EXPECT_FALSE(mask[2149]);
    const auto normalized = gain.normalize(mask);
    EXPECT_FLOAT_EQ(normalized[2001], 1.0f);  // -0.5 / -0.5
    EXPECT_FLOAT_EQ(normalized[2000], -0.5f); // sign flipped with the negative peak
    EXPECT_FLOAT_EQ(normalized[0], 0.001f);   // unvoiced stays
}

TEST(AutoGain, BufferVersionReturnsTheFirstChannelWithTheDecibelGain) {
    auto buffer = PcmBuffer::make(AudioStreamFormat{AudioSampleType::float32, 16000, 2}, 2048);
    for (uint32_t i = 0; i < 2048; ++i) {
        buffer->floatChannel(0)[i] = 0.5f;
        buffer->floatChannel(1)[i] = 0.9f;
    }
    buffer->setFrameLength(2048);
    AutoGain gain;
    const auto output = gain.process(*buffer);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->format().channels, 1u);
    EXPECT_EQ(output->frameLength(), 2048u);
    // 3.1623 is 10 to the power 10/20, so the output lies 10 dB above the 1.0 that the float
    // version reaches.
    EXPECT_NEAR(output->floatChannel(0)[1024], 3.1623f, 0.001f);
    EXPECT_NEAR(AutoGainFloat().process(std::vector<float>(2048, 0.5f))[1024], 1.0f, 0.0001f);
}

} // namespace
