#pragma once

// The engine's energy measures of one buffer of samples.
//
// Energy is the root mean square of the samples; the buffer's maximum and minimum are those of
// the sample magnitudes. The relative energy places the buffer's energy on a decibel scale above
// a reference (the quietest recent buffer): 0 at or below the reference, 1 at 40 dB or more above
// it. The reference is floored at -80 dBFS so digital silence does not make every sound speech;
// without a history (reference +infinity) the buffer is its own reference, relative energy 0.

#include <vector>

struct AxBufferEnergy {
    float avg = 0;
    float max = 0;
    float min = 0;
};

namespace AxEnergy {
inline constexpr float referenceFloor = 1e-4f; // -80 dBFS
inline constexpr float decibelSpan = 40.0f;

AxBufferEnergy calculateEnergy(const std::vector<float>& samples);
float calculateRelativeEnergy(const std::vector<float>& samples, float reference);
} // namespace AxEnergy
