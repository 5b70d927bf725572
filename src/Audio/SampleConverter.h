#pragma once

// Conversion of captured audio to the recording format (32-bit float, 16,000 Hz, mono).
// A converter is made for one input format and keeps the resampler's state between buffers, so
// a stream converted buffer by buffer gives the same samples as one converted whole.

#include "Audio/PcmBuffer.h"

#include <memory>

struct soxr;

// Copies interleaved frames into a new deinterleaved buffer of the chunk's format. None for a
// format without storage (64-bit float), no frames' format, or a data block that is not whole frames.
PcmBufferPtr bufferFromChunk(const AudioChunk& chunk);

class SampleConverter {
public:
    // None when the input format cannot be converted (no channels, a rate that is not positive
    // and finite, or no float storage).
    static std::unique_ptr<SampleConverter> make(const AudioStreamFormat& inputFormat);
    ~SampleConverter();

    const AudioStreamFormat& inputFormat() const { return inputFormat_; }

    // Converts one buffer of the input format; every input frame goes into the resampler. The
    // output's capacity is the input length times 16,000 over the input rate (or the frames
    // produced, when that is one more); it holds the frames the resampler has produced so far
    // (the first buffers of a stream hold a little less, the resampler's delay).
    PcmBufferPtr convert(const PcmBuffer& input);

    // Mixes interleaved frames of the input format down to mono and resamples them, appending
    // to `output` (the fast path used for whole files and benchmarks).
    void convertInterleaved(const void* frames, size_t frameCount, std::vector<float>& output);

    // Ends the input: the samples the resampler still holds (its delay), appended to `output`.
    void flush(std::vector<float>& output);

private:
    explicit SampleConverter(const AudioStreamFormat& inputFormat);
    bool start();
    void resample(const float* mono, size_t frames, std::vector<float>& output);

    AudioStreamFormat inputFormat_;
    soxr* resampler_ = nullptr;
    std::vector<float> mono_;
};
