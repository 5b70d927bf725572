#pragma once

// Turns the speech probability of consecutive windows into segments: speech starts at a
// window at or above the threshold and ends at the first window below the lower threshold
// (0.15 under it); probabilities in between change nothing.

#include "Speech/vad/SpeechSegment.h"

#include <cstdint>
#include <vector>

class SpeechSegmenter {
public:
    SpeechSegmenter(int64_t windowSamples, float threshold, int64_t minSilenceSamples,
                    int64_t minSpeechSamples);

    void reset();
    // The probability of the window that follows the ones already given.
    void addWindow(float probability);
    // Closes a segment still open at `audioLength` and returns all segments in time order.
    std::vector<SpeechSegment> finish(int32_t audioLength);

private:
    int64_t windowSamples_;
    float threshold_;
    int64_t minSilenceSamples_;
    int64_t minSpeechSamples_;

    bool triggered_ = false;
    uint32_t temp_end = 0;
    uint32_t current_sample = 0;
    std::vector<SpeechSegment> segments_;
    SpeechSegment current_;
};
