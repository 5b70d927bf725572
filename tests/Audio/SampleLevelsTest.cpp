/*
 * Feeds made-up sample vectors to three independent functions: one reduces a buffer to 100 integer
 * levels, one cuts trailing silence, one adds two streams from a start time. The expected sizes
 * follow from 16000 samples counting as one second.
 */
#include "Audio/SampleLevels.h"

#include <gtest/gtest.h>

namespace {

TEST(SampleLevels, ReducesLongBuffersByPickingEvenSteps) {
    std::vector<float> samples(1600, 0.0f);
    for (size_t i = 0; i < samples.size(); i += 16) {
        samples[i] = float(i / 16) / 200.0f; // picked: 0 .. 0.495
    }
    const auto levels = reduceSamples(samples);
    ASSERT_EQ(levels.size(), 100u);
    EXPECT_EQ(levels[0], 0);
    // Level 50 is sample 50 * 16 = 800, which holds 50 / 200 = 0.25, hence 25.
    EXPECT_EQ(levels[50], 25);
    EXPECT_LE(*std::max_element(levels.begin(), levels.end()), 50);
}

TEST(SampleLevels, InterpolatesShortBuffersAndScalesByPeaksAboveOne) {
    const auto interpolated = reduceSamples(std::vector<float>(50, -0.3f));
    ASSERT_EQ(interpolated.size(), 100u);
    EXPECT_EQ(interpolated.front(), 30);
    EXPECT_EQ(interpolated.back(), 30);

    std::vector<float> withPeak(100, 0.5f);
    // A peak above 1 becomes the divisor: 2.0 gives 100 and 0.5 / 2.0 gives 25.
    withPeak[10] = 2.0f;
    const auto scaled = reduceSamples(withPeak);
    EXPECT_EQ(scaled[10], 100);
    EXPECT_EQ(scaled[0], 25);
    EXPECT_TRUE(reduceSamples({}).empty());
}

TEST(SampleLevels, TrimsSilenceAfterTheLastLoudSample) {
    const std::vector<float> short4s(4 * 16000, 0.0f);
    EXPECT_EQ(trimTrailingSilence(short4s).size(), short4s.size());

    std::vector<float> tenSeconds(160000, 0.0f);
    tenSeconds[31999] = 0.5f;
    // One second stays after the last loud sample: 32000 + 16000.
    EXPECT_EQ(trimTrailingSilence(tenSeconds).size(), 48000u);

    std::vector<float> withTail = tenSeconds;
    withTail[150000] = 0.5f; // loud again in the final second: kept from there on
    EXPECT_EQ(trimTrailingSilence(withTail).size(), 48000u + 10000u);

    EXPECT_TRUE(trimTrailingSilence(std::vector<float>(160000, 0.0f)).empty());
}

TEST(SampleLevels, MixesBothStreamsFromATime) {
    const std::vector<float> microphone(32000, 0.25f);
    const std::vector<float> system(16000, 0.5f);
    const auto mixed = mixedSamplesFrom(microphone, system, 1.5f);
    // 1.5 s is sample 24000, past the end of system, so 8000 microphone samples remain, unmixed.
    ASSERT_EQ(mixed.size(), 8000u);
    EXPECT_FLOAT_EQ(mixed.front(), 0.25f);
    EXPECT_FLOAT_EQ(mixedSamplesFrom(microphone, system, 0.0f).front(), 0.75f);
    EXPECT_EQ(mixedSamplesFrom(microphone, system, -1.0f).size(), 32000u);
}

} // namespace
