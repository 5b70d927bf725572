/*
 * Checks the energy measured for each step of audio and the decision when a stretch of speech is
 * handed out. Steps cover 800 samples, 50 ms at 16 kHz, and the decision works on the list of
 * steps, not on the audio. It looks at the pause after the speech, at the time since the last
 * commit and at whether a commit is forced, and it marks the newest step with the result.
 */
#include "Audio/EnergyChunk.h"

#include <gtest/gtest.h>

namespace {

// Spells out a list of steps as runs of count and energy: {{5, loud}, {15, quiet}} gives 20 steps,
// or one second. No step is marked yet.
std::vector<EnergyChunk> chunksOf(std::initializer_list<std::pair<int, float>> runs) {
    std::vector<EnergyChunk> chunks;
    for (const auto& [count, energy] : runs) {
        for (int i = 0; i < count; ++i) {
            chunks.push_back(EnergyChunk{std::nullopt, energy, energy * 800});
        }
    }
    return chunks;
}

TEST(EnergyChunks, EnergyIsMeanAndSumOfAbsoluteValuesWithASignedPeak) {
    const std::vector<float> negative(800, -0.25f);
    const Energy energy = calculateEnergy(negative);
    EXPECT_FLOAT_EQ(energy.average, 0.25f);
    EXPECT_FLOAT_EQ(energy.total, 200.0f);
    // The peak starts from 0 and keeps the sign, so samples that are all negative leave it at 0.
    EXPECT_EQ(energy.peak, 0.0f);

    // An average as small as 0.0001 is reported as exactly 0, for the total as well.
    const Energy quiet = calculateEnergy(std::vector<float>(10, 0.0001f));
    EXPECT_EQ(quiet.average, 0.0f);
    EXPECT_EQ(quiet.total, 0.0f);
    const Energy empty = calculateEnergy(std::vector<float>{});
    EXPECT_EQ(empty.total + empty.average + empty.peak, 0.0f);
}

TEST(EnergyChunks, AStepMeasuresOnlyTheNewest800Samples) {
    std::vector<float> samples(1600, 1.0f);
    std::fill(samples.begin() + 800, samples.end(), 0.5f);
    const EnergyChunk chunk = energyChunkOf(samples);
    EXPECT_FLOAT_EQ(chunk.energy, 0.5f);
    EXPECT_FALSE(chunk.run.has_value());
    EXPECT_EQ(energyChunkOf({}), EnergyChunk{});
}

struct CommitCase {
    const char* name;
    std::vector<EnergyChunk> chunks;
    int64_t elapsedMs;
    bool forceCommit;
    std::optional<EnergyChunkRunType> run; // none: nothing handed out
    size_t samples;
};

TEST(SpeechCommits, DecidesPiecesByPauseLengthAndElapsedTime) {
    const float loud = 0.2f;
    const float quiet = 0.01f;
    // The expected sizes are steps times 800. 5 loud and 15 quiet steps give 16000; of 3 quiet, 7
    // loud and 10 quiet, the first 3 are dropped and 17 * 800 = 13600 remain. Of 210 loud steps
    // only the newest 10 s, 200 steps, are handed out.
    const std::vector<CommitCase> cases = {
        {"speech then a long pause is a finished piece", chunksOf({{5, loud}, {15, quiet}}), 1000, false,
         EnergyChunkRunType::commit, 16000},
        {"a short pause after speech is provisional; leading silence dropped",
         chunksOf({{3, quiet}, {7, loud}, {10, quiet}}), 1000, false, EnergyChunkRunType::update, 13600},
        {"forcing makes the provisional piece final", chunksOf({{3, quiet}, {7, loud}, {10, quiet}}), 1000,
         true, EnergyChunkRunType::commit, 13600},
        {"speech still going on waits", chunksOf({{17, quiet}, {3, loud}}), 1000, false, std::nullopt, 0},
        {"speech going on for more than 10 s goes out", chunksOf({{210, loud}}), 10001, false,
         EnergyChunkRunType::update, 200 * 800},
        {"exactly 10 s of speech still waits", chunksOf({{200, loud}}), 10000, false, std::nullopt, 0},
        {"silence alone is never handed out", chunksOf({{20, quiet}}), 1000, true, std::nullopt, 0},
        {"100 ms after the last commit nothing is looked at", chunksOf({{1, loud}, {4, quiet}}), 100, false,
         std::nullopt, 0},
        {"at 101 ms a window of 2 chunks", chunksOf({{1, loud}, {1, quiet}, {1, loud}, {4, quiet}}), 101,
         false, std::nullopt, 0},
        {"energy of exactly 0.05 is speech and breaks the pause",
         chunksOf({{5, loud}, {14, quiet}, {1, 0.05f}}), 1000, false, std::nullopt, 0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto chunks = testCase.chunks;
        const size_t sampleCount = chunks.size() * 800;
        // Both times are absolute, so only their difference may matter; 50'000 stands for the last
        // commit.
        const auto piece = decideSpeechCommit(chunks, sampleCount, 50'000 + testCase.elapsedMs, 50'000,
                                              testCase.forceCommit);
        ASSERT_EQ(piece.has_value(), testCase.run.has_value());
        if (piece) {
            EXPECT_EQ(piece->run, *testCase.run);
            EXPECT_EQ(piece->sampleCount, testCase.samples);
            // The decision changes the list it was given: the newest step carries the run type,
            // and stays unmarked when nothing is handed out.
            EXPECT_EQ(chunks.back().run, testCase.run);
        } else {
            EXPECT_FALSE(chunks.back().run.has_value());
        }
    }
}

TEST(SpeechCommits, SamplesHandedOutNeverExceedWhatWasRecorded) {
    auto chunks = chunksOf({{5, 0.2f}, {15, 0.01f}});
    // The 20 steps stand for 16000 samples but only 5000 exist, so the piece is cut to 5000.
    const auto piece = decideSpeechCommit(chunks, 5000, 2000, 0, false);
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->sampleCount, 5000u);
}

} // namespace
