/*
 * Checks how SpeechSegmenter turns one speech probability per 512-sample window into sample
 * ranges. Windows are added in order; finish, given the audio length, returns the segments and
 * clears the state for the next run.
 */
#include "Speech/vad/SpeechSegmenter.h"

#include "Speech/vad/SpeechSegment.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

std::vector<SpeechSegment> segmentsOf(const std::vector<float>& probabilities, int32_t audioLength) {
    SpeechSegmenter segmenter(512, 0.48f, 0, 512);
    for (float p : probabilities)
        segmenter.addWindow(p);
    return segmenter.finish(audioLength);
}

} // namespace

TEST(SpeechSegmenter, WindowProbabilitiesBecomeSegments) {
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        std::vector<float> probabilities;
        int32_t audioLength;
        std::vector<SpeechSegment> expected;
    };
    // Window n starts at n * 512. Speech in windows 2 to 5 starts at 1024 and ends at 3584, the
    // end of silent window 6, because the window that ends speech is included. Speech starts at
    // 0.48; 0.33 keeps it going and 0.2 ends it. Audio that stops during speech closes the segment
    // at its length, 1536 + 300 = 1836.
    const std::vector<Case> cases = {
        {"speech in windows 2 to 5 ends at the first silent window",
         {0, 0, 0.9f, 0.9f, 0.9f, 0.9f, 0.1f, 0, 0, 0},
         5120,
         {{1024, 3584}}},
        {"the hysteresis band neither starts nor ends speech",
         {0.4f, 0.9f, 0.4f, 0.47f, 0.33f, 0.1f, 0.4f},
         3584,
         {{512, 3072}}},
        {"not a number changes nothing", {nan, 0.9f, nan, 0.1f}, 2048, {{512, 2048}}},
        {"one speech window gives 1024 samples", {0, 0.5f, 0.2f, 0}, 2048, {{512, 1536}}},
        {"the threshold itself is speech", {0.48f, 0.0f}, 1024, {{0, 1024}}},
        {"speech at the last window ends at the audio length, partial window included",
         {0, 0.9f, 0.9f},
         1536 + 300,
         {{512, 1836}}},
        {"two stretches", {0.9f, 0.1f, 0.1f, 0.9f, 0.1f}, 2560, {{0, 1024}, {1536, 2560}}},
        {"silence only", {0.1f, 0.2f, 0.0f}, 1536, {}},
        {"no windows", {}, 511, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(segmentsOf(c.probabilities, c.audioLength), c.expected);
    }
}

TEST(SpeechSegmenter, FinishingResetsForTheNextRun) {
    SpeechSegmenter segmenter(512, 0.48f, 0, 512);
    segmenter.addWindow(0.9f);
    ASSERT_EQ(segmenter.finish(512).size(), 1u);
    // If speech from the first run were still open, this quiet window would close it and give a
    // segment.
    segmenter.addWindow(0.1f);
    EXPECT_TRUE(segmenter.finish(512).empty());
}

TEST(SpeechSegment, TextFormHasEightDigits) {
    EXPECT_EQ((SpeechSegment{5, 16000}).string(), "{start:00000005,end:00016000}");
}
