/*
 * Checks that captured PCM comes out as 16 kHz mono float with its level and length kept. Each
 * chunk is first wrapped by bufferFromChunk, then passed to a SampleConverter, and the converted
 * frames are appended to one output. A single converter has to serve a whole stream, because its
 * resampler holds samples back between calls, and flush hands over the rest after the last chunk.
 * Other tests cover refused formats and the per-channel layout of the buffers.
 */
#include "Audio/SampleConverter.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Both channels carry the same value, so averaging them to mono leaves the amplitude as it was. An
// amplitude of 0.5 peaks near 16,384.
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
    // Ten chunks of 4,800 frames, 100 ms each, nominally give 1,600 output frames apiece. The
    // pointer advances in samples, two per frame, while the chunk size is in bytes, four per
    // frame.
    for (size_t offset = 0; offset < 48000; offset += 4800) {
        AudioChunk chunk{format, tone.data() + offset * 2, 4800 * 4};
        auto buffer = bufferFromChunk(chunk);
        ASSERT_TRUE(buffer);
        auto converted = converter->convert(*buffer);
        ASSERT_TRUE(converted);
        // The resampler gives its output in blocks: a buffer holds what it gave, which can be
        // more than the nominal 1,600 frames, and the capacity grows to hold it.
        EXPECT_GE(converted->frameCapacity(), 1600u);
        EXPECT_EQ(converted->frameCapacity(), std::max(1600u, converted->frameLength()));
        EXPECT_EQ(converted->format(), recordingFormat());
        const float* samples = converted->floatChannel(0);
        output.insert(output.end(), samples, samples + converted->frameLength());
    }
    // All but the resampler's delay (a few tens of milliseconds).
    EXPECT_GT(output.size(), 15000u);
    // The averaged channels keep the tone's level.
    float peak = 0;
    // Skipping the first 1,000 samples, 62.5 ms, keeps the resampler's start-up out of the peak.
    for (size_t i = 1000; i < output.size(); ++i) {
        peak = std::max(peak, std::fabs(output[i]));
    }
    EXPECT_NEAR(peak, 0.5f, 0.01f);
}

// Converts `frames` of interleaved float input in chunks of `chunkFrames`, then ends the input.
std::vector<float> convertInChunks(const AudioStreamFormat& format, const std::vector<float>& interleaved,
                                   size_t chunkFrames) {
    auto converter = SampleConverter::make(format);
    std::vector<float> output;
    // A refused format gives an empty result, which the caller's length check then reports.
    if (!converter) {
        return output;
    }
    const size_t frames = interleaved.size() / format.channels;
    for (size_t offset = 0; offset < frames; offset += chunkFrames) {
        // The last chunk may be shorter: 120,000 frames in chunks of 1,024 leave 192 for the end.
        const size_t count = std::min(chunkFrames, frames - offset);
        auto buffer = bufferFromChunk(AudioChunk{format, interleaved.data() + offset * format.channels,
                                                 count * format.bytesPerFrame()});
        auto converted = buffer ? converter->convert(*buffer) : nullptr;
        if (!converted) {
            ADD_FAILURE() << "a chunk at frame " << offset << " was dropped";
            return output;
        }
        const float* samples = converted->floatChannel(0);
        output.insert(output.end(), samples, samples + converted->frameLength());
    }
    // Must follow the last convert: it appends the frames the resampler still holds, without which
    // the output would end early.
    converter->flush(output);
    return output;
}

TEST(SampleConversion, EveryInputFrameReachesTheOutputWhateverTheChunkSize) {
    struct Case {
        double rate;
        uint32_t channels;
        size_t chunkFrames;
    };
    // The rates cover a whole-number ratio, 48,000 to 16,000, and fractional ones. With chunks of
    // one frame, convert often has nothing to give yet, and must still return a buffer rather than
    // null.
    const Case cases[] = {
        {48000, 1, 1000}, {48000, 2, 1024}, {48000, 1, 441}, {48000, 1, 1},
        {44100, 2, 1000}, {44100, 1, 1024}, {44100, 1, 441}, {22050, 1, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, " << c.channels << " channels, chunks of " << c.chunkFrames);
        const AudioStreamFormat format{AudioSampleType::float32, c.rate, c.channels};
        const size_t frames = size_t(c.rate * 2.5);
        std::vector<float> interleaved(frames * c.channels);
        for (size_t i = 0; i < frames; ++i) {
            for (uint32_t channel = 0; channel < c.channels; ++channel) {
                interleaved[i * c.channels + channel] =
                    float(0.5 * std::sin(2 * M_PI * 330.0 * double(i) / c.rate));
            }
        }
        // Converting everything as one chunk gives the reference that the chunked run must match
        // sample by sample.
        const auto whole = convertInChunks(format, interleaved, frames);
        const auto chunked = convertInChunks(format, interleaved, c.chunkFrames);
        EXPECT_NEAR(double(whole.size()), 2.5 * 16000, 2);
        // Stops the test on a mismatch, since the loop below indexes both vectors by the length of
        // whole.
        ASSERT_EQ(chunked.size(), whole.size());
        float largestDifference = 0;
        for (size_t i = 0; i < whole.size(); ++i) {
            largestDifference = std::max(largestDifference, std::fabs(chunked[i] - whole[i]));
        }
        EXPECT_LT(largestDifference, 1e-4f);
    }
}

TEST(SampleConversion, RejectsFormatsWithoutFloatStorageOrRate) {
    // Four doubles fill the 32 bytes passed, so the size fits and the sample type is what gets
    // refused.
    const double samples[4] = {0, 0, 0, 0};
    EXPECT_FALSE(
        bufferFromChunk(AudioChunk{AudioStreamFormat{AudioSampleType::float64, 48000, 1}, samples, 32}));
    EXPECT_FALSE(SampleConverter::make(AudioStreamFormat{AudioSampleType::float32, 0, 1}));
    EXPECT_FALSE(SampleConverter::make(AudioStreamFormat{AudioSampleType::float32, 48000, 0}));
}

TEST(SampleConversion, DeinterleavesIntoOneArrayPerChannel) {
    // 24 bytes hold three stereo frames of 4-byte floats, with the right channel negated so that
    // swapped channels would show.
    const float frames[6] = {1, -1, 2, -2, 3, -3};
    auto buffer =
        bufferFromChunk(AudioChunk{AudioStreamFormat{AudioSampleType::float32, 16000, 2}, frames, 24});
    ASSERT_TRUE(buffer);
    const auto channels = buffer->floatSamples();
    ASSERT_TRUE(channels);
    EXPECT_EQ((*channels)[0], (std::vector<float>{1, 2, 3}));
    EXPECT_EQ((*channels)[1], (std::vector<float>{-1, -2, -3}));
    // Integer samples can be wrapped in a buffer, but floatSamples gives nothing for them.
    const int16_t integers[2] = {1, 2};
    EXPECT_FALSE(bufferFromChunk(AudioChunk{AudioStreamFormat{AudioSampleType::int16, 16000, 1}, integers, 4})
                     ->floatSamples());
}

} // namespace
