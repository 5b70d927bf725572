#pragma once

// Small sample utilities of the recorder: level lists for the wave view, trailing-silence
// trimming and mixing two streams from a point in time.

#include <cstdint>
#include <vector>

// N levels 0..100 of `samples`: picked at even steps when there are at least N samples,
// interpolated otherwise, scaled by the peak only when it is above 1.
std::vector<int64_t> reduceSamples(const std::vector<float>& samples, int count = 100);

// (value - min) / max(1, max - min) * 100, truncated.
int64_t scaleValue(float value, float min, float max);

// Cuts the silence of more than a second that follows the last loud sample before the final
// second; recordings of at most 5 s are returned unchanged.
std::vector<float> trimTrailingSilence(const std::vector<float>& samples, float threshold = 0.01f);

// Element-wise sum of both streams from `seconds` on (a negative or non-finite time counts as 0).
std::vector<float> mixedSamplesFrom(const std::vector<float>& microphone, const std::vector<float>& system,
                                    float seconds);
