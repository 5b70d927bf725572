#pragma once

// One detected stretch of speech in sample indices: first sample, one past the last.

#include <cstdint>
#include <string>

struct SpeechSegment {
    int32_t start = -1;
    int32_t end = -1;

    bool operator==(const SpeechSegment&) const = default;
    // "{start:00000005,end:00016000}"
    std::string string() const;
};
