#pragma once

// What an audio file may hold to be read: sample rates and channel counts outside these ranges
// are refused, and so is a file lasting longer than `maximumDurationSeconds` (converted to the
// recording format, four hours of audio take about 0.9 GB).

struct AudioFileLimits {
    static constexpr int minimumSampleRate = 1000;
    static constexpr int maximumSampleRate = 768000;
    static constexpr int maximumChannels = 64;
    static constexpr int maximumDurationSeconds = 4 * 60 * 60;
};
