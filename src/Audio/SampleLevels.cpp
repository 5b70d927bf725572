/*
 * Works on plain sample lists and keeps no state between calls. reduceSamples picks or
 * interpolates values and passes their magnitudes to scaleValue; trimTrailingSilence cuts a long
 * quiet stretch near the end; mixedSamplesFrom turns a time into an index and leaves the sum to
 * mixSampleSlices.
 */
#include "Audio/SampleLevels.h"

#include "Core/SampleUtilities.h"

#include <algorithm>
#include <cmath>

int64_t scaleValue(float value, float min, float max) {
    // The divisor is at least 1, which avoids division by zero and keeps quiet audio low: with a
    // range of 0 to 0.5, the value 0.25 gives 25, not 50.
    return int64_t((value - min) / std::max(1.0f, max - min) * 100.0f);
}

std::vector<int64_t> reduceSamples(const std::vector<float>& samples, int count) {
    if (samples.empty() || count <= 0) {
        return {};
    }
    const size_t n = samples.size();
    std::vector<float> picked;
    picked.reserve(size_t(count));
    if (n >= size_t(count)) {
        // For 1000 samples and a count of 100 the step is 10, picking indices 0, 10 and so on to
        // 990.
        const double step = double(n) / double(count);
        double position = 0.0;
        for (int i = 0; i < count; ++i) {
            const auto index = size_t(position);
            // Adding a fractional step repeatedly gathers rounding error, so the index is checked
            // before use.
            if (index >= n) {
                break;
            }
            picked.push_back(samples[index]);
            position += step;
        }
    } else {
        for (int i = 0; i < count; ++i) {
            // Spreads the points from the first sample to the last: 3 samples and a count of 5
            // give x = 0, 0.5, 1, 1.5 and 2.
            const float x = count > 1 ? float(i) * float(n - 1) / float(count - 1) : 0.0f;
            const auto lo = size_t(std::floor(x));
            const auto hi = size_t(std::ceil(x));
            picked.push_back(lo == hi ? samples[lo]
                                      : (x - float(lo)) * (samples[hi] - samples[lo]) + samples[lo]);
        }
    }
    float peak = 0.0f;
    bool any = false;
    // Magnitudes are taken after interpolation, so a point between a positive and a negative
    // sample can come out near zero.
    for (auto& value : picked) {
        value = std::fabs(value);
        peak = any ? std::max(peak, value) : value;
        any = true;
    }
    if (!any) {
        peak = 1.0f;
    }
    std::vector<int64_t> levels;
    levels.reserve(picked.size());
    for (const float value : picked) {
        levels.push_back(scaleValue(value, 0.0f, peak));
    }
    return levels;
}

std::vector<float> trimTrailingSilence(const std::vector<float>& samples, float threshold) {
    constexpr size_t second = 16000;
    if (samples.size() <= 5 * second) {
        return samples;
    }
    const size_t tLength = samples.size() - second;
    auto loud = [threshold](float value) { return std::fabs(value) > threshold; };
    // tLength serves as "none found", since the search only visits smaller indices.
    size_t last = tLength;
    for (size_t i = tLength; i-- > 0;) {
        if (loud(samples[i])) {
            last = i;
            break;
        }
    }
    if (last == tLength) {
        return {};
    }
    const size_t end = last + second;
    // The second kept after the last loud sample already reaches into the final second, so there
    // is nothing to cut.
    if (end > tLength) {
        return samples;
    }
    // The sample at `end` is kept too: with 160,000 samples and the last loud one at 48,000, end
    // is 64,000 and 64,001 samples stay.
    std::vector<float> result(samples.begin(), samples.begin() + std::ptrdiff_t(end) + 1);
    // Any loud sample found here lies in the final second, as the search above found only quiet
    // ones between `last` and there. Audio resumes from it, leaving out the silence between.
    for (size_t i = end + 1; i < samples.size(); ++i) {
        if (loud(samples[i])) {
            result.insert(result.end(), samples.begin() + std::ptrdiff_t(i), samples.end());
            break;
        }
    }
    return result;
}

std::vector<float> mixedSamplesFrom(const std::vector<float>& microphone, const std::vector<float>& system,
                                    float seconds) {
    if (!std::isfinite(seconds) || seconds < 0) {
        seconds = 0;
    }
    const double startValue = double(16000.0f * seconds);
    // Capped before the cast, because converting a double too large for size_t is undefined.
    const size_t start = startValue > double(SIZE_MAX / 2) ? SIZE_MAX / 2 : size_t(startValue);
    // Each stream is clamped to its own length, since subspan must not start past the end; a
    // shorter stream just becomes empty.
    const size_t micStart = std::min(start, microphone.size());
    const size_t sysStart = std::min(start, system.size());
    return mixSampleSlices(std::span<const float>(microphone).subspan(micStart),
                           std::span<const float>(system).subspan(sysStart));
}
