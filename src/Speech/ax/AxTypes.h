#pragma once

// Values of the on-device streaming engine (its decoding options are the engine's): results
// with word timings, and
// the progress reports the engine gives while it decodes. Times are seconds from the first
// sample handed to the engine; audio is 16 kHz mono float.

#include "Speech/AxEngine.h"

#include <QString>
#include <optional>
#include <vector>

namespace AxAudio {
inline constexpr int sampleRate = 16000;
inline constexpr int windowSeconds = 30;
} // namespace AxAudio

struct AxWordTiming {
    QString word;
    std::vector<int> tokens;
    float start = 0;
    float end = 0;
    float probability = 0;
    bool operator==(const AxWordTiming&) const = default;
};

struct AxSegment {
    int id = 0;
    float start = 0;
    float end = 0;
    QString text;
    std::vector<int> tokens;
    std::optional<std::vector<AxWordTiming>> words;
    bool operator==(const AxSegment&) const = default;
};

struct AxTimings {
    double totalDecodingFallbacks = 0;
    double fullPipeline = 0; // seconds
    bool operator==(const AxTimings&) const = default;
};

struct AxResult {
    QString text;
    std::vector<AxSegment> segments;
    QString language;
    AxTimings timings;
    bool operator==(const AxResult&) const = default;
};

struct AxProgress {
    QString text;            // decoded so far in this window
    std::vector<int> tokens; // decoded so far
    std::optional<float> avgLogprob;
    AxTimings timings;
};

struct AxError {
    QString description;
    bool operator==(const AxError&) const = default;
};
