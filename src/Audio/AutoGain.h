#pragma once

// Levelling of a recording: the stretches whose windowed energy is above a share of the mean are
// voice; the voiced samples are scaled so that the loudest becomes 1, then a gain in decibels is
// applied to everything. AutoGain works on the first channel of a buffer, AutoGainFloat on a
// sample list (and prints its timings).

#include "Audio/PcmBuffer.h"

#include <optional>
#include <vector>

// Mean of the squared samples over each window position (N - W + 1 values; none when W is 0
// or longer than N + 1).
std::vector<float> movingAverageEnergy(const std::vector<float>& samples, size_t windowSize);
// Scales the voiced samples by the reciprocal of the (signed) loudest voiced sample.
std::vector<float> normalizeVoiced(const std::vector<float>& samples, const std::vector<bool>& voiceMask);

class AutoGain {
public:
    // None when the buffer has no float samples.
    PcmBufferPtr process(const PcmBuffer& buffer, float gain = 10.0f, size_t windowSize = 1024,
                         float threshold = 0.1f);
    std::vector<bool> detectVoiceActivity(size_t windowSize, float threshold) const;
    std::vector<float> movingAverageEnergy(size_t windowSize) const;
    std::vector<float> normalize(const std::vector<bool>& voiceMask) const;

    float sampleRate = 0.0f;
    std::optional<std::vector<float>> audioData; // the first channel of the buffer being processed
};

class AutoGainFloat {
public:
    std::vector<float> process(const std::vector<float>& samples, float gain = 0.0f, float windowMs = 50.0f,
                               float threshold = 0.1f);
    std::vector<bool> detectVoiceActivity(size_t windowSize, float threshold);
    std::vector<float> movingAverageEnergy(size_t windowSize) const;
    std::vector<float> normalize(const std::vector<bool>& voiceMask) const;

    float sampleRate = 16000.0f;
    std::optional<std::vector<float>> audioData;
};
