/*
 * Sums, interleaves, averages and slices sample arrays, each call returning a new vector or value
 * and leaving its inputs alone. Inputs of different lengths are accepted: the missing tail of a
 * shorter one counts as silence.
 */
#include "Core/SampleUtilities.h"

#include <algorithm>
#include <limits>
#include <numeric>

std::vector<float> mixSamples(std::span<const float> first, std::span<const float> second) {
    return mixSampleSlices(first, second);
}

std::vector<float> mixSampleSlices(std::span<const float> first, std::span<const float> second) {
    const std::span<const float> longer = first.size() >= second.size() ? first : second;
    const std::span<const float> shorter = first.size() >= second.size() ? second : first;
    // Starting from a copy of the longer input leaves its tail in place, so only the overlap needs
    // adding: {1, 2, 3} and {10, 20} give {11, 22, 3}.
    std::vector<float> mixed(longer.begin(), longer.end());
    for (std::size_t i = 0; i < shorter.size(); ++i) {
        mixed[i] = first[i] + second[i];
    }
    return mixed;
}

std::vector<float> sumSamples(std::initializer_list<std::span<const float>> arrays) {
    std::size_t length = 0;
    for (const auto& array : arrays) {
        length = std::max(length, array.size());
    }
    std::vector<float> sum(length, 0.0f);
    for (const auto& array : arrays) {
        for (std::size_t i = 0; i < array.size(); ++i) {
            sum[i] += array[i];
        }
    }
    return sum;
}

std::vector<float> interleaveSamples(std::span<const float> first, std::span<const float> second) {
    const std::size_t length = std::max(first.size(), second.size());
    std::vector<float> interleaved;
    interleaved.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        // Both channels are pushed on each pass, padded with 0, so the pairs stay aligned: {1, 2}
        // and {5} give {1, 5, 2, 0}.
        interleaved.push_back(i < first.size() ? first[i] : 0.0f);
        interleaved.push_back(i < second.size() ? second[i] : 0.0f);
    }
    return interleaved;
}

float mean(std::span<const float> samples) {
    if (samples.empty()) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    return std::accumulate(samples.begin(), samples.end(), 0.0f) / float(samples.size());
}

std::vector<float> safeSlice(std::span<const float> samples, long from, long to) {
    // The checks run in this order so that `to` is known not to be negative before it is cast to
    // an unsigned size.
    if (from < 0 || to < from || std::size_t(to) >= samples.size()) {
        return {};
    }
    // The end iterator is exclusive, hence the + 1: from 1 to 3 copies three samples.
    return std::vector<float>(samples.begin() + from, samples.begin() + to + 1);
}
