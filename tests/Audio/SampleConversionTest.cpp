#include "Audio/SampleConverter.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

std::vector<int16_t> stereoTone(size_t frames, double rate, double frequency, double amplitude) {
    std::vector<int16_t> interleaved(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const auto value =
            int16_t(std::lround(amplitude * 32767 * std::sin(2 * M_PI * frequency * double(i) / rate)));
        interleaved[2 * i] = value;
        interleaved[2 * i + 1] = value;
    }
    return interleaved;
}

TEST(SampleConversion, ConvertsCapturedStereo16BitTo16kHzMono) {
    const AudioStreamFormat format{AudioSampleType::int16, 48000, 2};
    auto converter = SampleConverter::make(format);
    ASSERT_TRUE(converter);
    const auto tone = stereoTone(48000, 48000, 440, 0.5);
    std::vector<float> output;
    for (size_t offset = 0; offset < 48000; offset += 4800) {
        AudioChunk chunk{format, tone.data() + offset * 2, 4800 * 4};
        auto buffer = bufferFromChunk(chunk);
        ASSERT_TRUE(buffer);
        auto converted = converter->convert(*buffer);
        ASSERT_TRUE(converted);
        EXPECT_EQ(converted->frameCapacity(), 1600u);
        EXPECT_LE(converted->frameLength(), 1600u);
        EXPECT_EQ(converted->format(), recordingFormat());
        const float* samples = converted->floatChannel(0);
        output.insert(output.end(), samples, samples + converted->frameLength());
    }
    // All but the resampler's delay (a few tens of milliseconds).
    EXPECT_GT(output.size(), 15000u);
    // The averaged channels keep the tone's level.
    float peak = 0;
    for (size_t i = 1000; i < output.size(); ++i) {
        peak = std::max(peak, std::fabs(output[i]));
    }
    EXPECT_NEAR(peak, 0.5f, 0.01f);
}

TEST(SampleConversion, RejectsFormatsWithoutFloatStorageOrRate) {
    const double samples[4] = {0, 0, 0, 0};
    EXPECT_FALSE(
        bufferFromChunk(AudioChunk{AudioStreamFormat{AudioSampleType::float64, 48000, 1}, samples, 32}));
    EXPECT_FALSE(SampleConverter::make(AudioStreamFormat{AudioSampleType::float32, 0, 1}));
    EXPECT_FALSE(SampleConverter::make(AudioStreamFormat{AudioSampleType::float32, 48000, 0}));
}

TEST(SampleConversion, DeinterleavesIntoOneArrayPerChannel) {
    const float frames[6] = {1, -1, 2, -2, 3, -3};
    auto buffer =
        bufferFromChunk(AudioChunk{AudioStreamFormat{AudioSampleType::float32, 16000, 2}, frames, 24});
    ASSERT_TRUE(buffer);
    const auto channels = buffer->floatSamples();
    ASSERT_TRUE(channels);
    EXPECT_EQ((*channels)[0], (std::vector<float>{1, 2, 3}));
    EXPECT_EQ((*channels)[1], (std::vector<float>{-1, -2, -3}));
    const int16_t integers[2] = {1, 2};
    EXPECT_FALSE(bufferFromChunk(AudioChunk{AudioStreamFormat{AudioSampleType::int16, 16000, 1}, integers, 4})
                     ->floatSamples());
}

} // namespace
