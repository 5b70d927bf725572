#pragma once

// Element-wise arithmetic on sample arrays (32-bit floats, mono, 16 kHz unless a caller says
// otherwise). Nothing is scaled or clipped: sums beyond [-1, 1] stay as they are and are
// saturated only when encoded. Safe to call from any thread.

#include <initializer_list>
#include <span>
#include <vector>

// As long as the longer input; element i sums element i of each input that has one.
std::vector<float> mixSamples(std::span<const float> first, std::span<const float> second);

// The same over two slices of sample arrays: element i takes element i of each slice.
std::vector<float> mixSampleSlices(std::span<const float> first, std::span<const float> second);

// As long as the longest input; element i sums element i of every input that has one.
std::vector<float> sumSamples(std::initializer_list<std::span<const float>> arrays);

// Twice the longer length: first[0], second[0], first[1], second[1], ...; a shorter input
// contributes 0 past its end.
std::vector<float> interleaveSamples(std::span<const float> first, std::span<const float> second);

// The sum divided by the count; NaN for an empty array.
float mean(std::span<const float> samples);

// A copy of samples[from] through samples[to], both included; empty when `from` is negative,
// `to` is not below the size, or `to` is below `from`.
std::vector<float> safeSlice(std::span<const float> samples, long from, long to);
