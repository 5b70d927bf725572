/*
 * Measures the loudness of one buffer, absolute or relative to a reference level.
 */
#include "Speech/ax/AxEnergy.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace AxEnergy {

AxBufferEnergy calculateEnergy(const std::vector<float>& samples) {
    if (samples.empty()) {
        return {};
    }
    double squares = 0;
    float largest = 0;
    // Starts at infinity so that the first magnitude replaces it.
    float smallest = std::numeric_limits<float>::infinity();
    for (float sample : samples) {
        const float magnitude = std::fabs(sample);
        squares += double(sample) * sample;
        largest = std::max(largest, magnitude);
        smallest = std::min(smallest, magnitude);
    }
    return {float(std::sqrt(squares / double(samples.size()))), largest, smallest};
}

float calculateRelativeEnergy(const std::vector<float>& samples, float reference) {
    const float energy = calculateEnergy(samples).avg;
    const float base = std::max(std::isfinite(reference) ? reference : energy, referenceFloor);
    // The floor keeps log10 away from zero on silence. Energy 0.01 over reference 0.001 is 20 dB,
    // so the result is 0.5.
    const float level = std::max(energy, referenceFloor);
    const float decibels = 20.0f * std::log10(level / base);
    return std::clamp(decibels / decibelSpan, 0.0f, 1.0f);
}

} // namespace AxEnergy
