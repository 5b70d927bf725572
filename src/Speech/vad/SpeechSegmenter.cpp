/*
 * Runs a two-state machine, silence or open speech, over a stream of window probabilities. Each
 * addWindow call advances a sample counter by one window, so windows must come in order and
 * without gaps; finish closes what is open and resets for the next audio.
 */
#include "Speech/vad/SpeechSegmenter.h"

SpeechSegmenter::SpeechSegmenter(int64_t windowSamples, float threshold, int64_t minSilenceSamples,
                                 int64_t minSpeechSamples)
    : windowSamples_(windowSamples), threshold_(threshold), minSilenceSamples_(minSilenceSamples),
      minSpeechSamples_(minSpeechSamples) {}

void SpeechSegmenter::reset() {
    triggered_ = false;
    temp_end = 0;
    current_sample = 0;
    segments_.clear();
    current_ = {};
}

void SpeechSegmenter::addWindow(float probability) {
    current_sample += uint32_t(windowSamples_);
    if (probability >= threshold_) {
        temp_end = 0;
        if (!triggered_) {
            triggered_ = true;
            // The counter already stands past this window: for the third window of 512 it is 1536
            // and the start 1024.
            current_.start = int32_t(current_sample - uint32_t(windowSamples_));
        }
        return;
    }
    // Not-a-number fails both comparisons and changes nothing, like the band in between.
    if (!(double(probability) < double(threshold_) - 0.15) || !triggered_)
        return;
    if (temp_end == 0)
        temp_end = current_sample;
    if (int64_t(current_sample) - int64_t(temp_end) < minSilenceSamples_)
        return;
    current_.end = int32_t(temp_end);
    // A stretch that is too short stays open with its start, so later speech extends it.
    if (int64_t(current_.end) - int64_t(current_.start) > minSpeechSamples_) {
        segments_.push_back(current_);
        current_ = {};
        temp_end = 0;
        triggered_ = false;
    }
}

std::vector<SpeechSegment> SpeechSegmenter::finish(int32_t audioLength) {
    if (current_.start >= 0) {
        current_.end = audioLength;
        segments_.push_back(current_);
    }
    std::vector<SpeechSegment> result = std::move(segments_);
    reset();
    return result;
}
