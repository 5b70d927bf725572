/*
 * Checks the numbers behind a wave of 100 bars, from raw values through height to opacity. While
 * recording, the values come from the stored levels; in the idle states they come from a sine that
 * the phase shifts. Height and opacity are worked out per bar without a wave object, so those
 * tables need no setup, whereas levels and phase are kept in the object and the order of calls on
 * it matters. The last test covers the height and colour of energy chunks.
 */
#include "Views/Recording/WaveValues.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

TEST(WaveValues, RecordingShowsTheLatestHundredLevelsDoubledAndCapped) {
    struct Case {
        std::vector<int64_t> samples;
        std::vector<int> values;
    };
    // Of 105 samples the first five drop out, so the 20 at index 5 becomes the first value shown,
    // doubled to 40. Had the oldest hundred been kept, it would stand at index 5.
    std::vector<int64_t> many(105, 1);
    many[5] = 20;
    std::vector<int> manyValues(100, 2);
    manyValues[0] = 40;
    const Case cases[] = {
        {{0, 1, 2, 24, 25, 100}, {0, 2, 4, 48, 50, 50}},
        {many, manyValues},
    };
    for (const Case& c : cases) {
        WaveValues wave;
        wave.takeLevels(c.samples);
        EXPECT_EQ(wave.values(RecordingState::recording), c.values) << c.samples.size() << " samples";
    }
}

TEST(WaveValues, ABufferWithoutLevelsKeepsTheLastOnesAndSilenceStandsAtTheFloor) {
    WaveValues wave;
    const std::vector<int> silence(100, 0);
    EXPECT_EQ(wave.values(RecordingState::recording), silence) << "before the first levels";
    EXPECT_EQ(WaveValues::barHeight(50, silence[50]), 2) << "drawn at the floor";

    // The lists replace each other and do not add up: after {5} the result is one value, 10, with
    // nothing left of 20 and 40.
    wave.takeLevels({10, 20});
    wave.takeLevels({});
    EXPECT_EQ(wave.values(RecordingState::recording), (std::vector<int>{20, 40}))
        << "an empty list between two buffers changes nothing";
    wave.takeLevels({5});
    EXPECT_EQ(wave.values(RecordingState::recording), std::vector<int>{10});

    wave.forgetLevels();
    EXPECT_EQ(wave.values(RecordingState::recording), silence) << "the next recording starts silent";
}

TEST(WaveValues, TheIdleWaveIsASineOfTwoPeriods) {
    WaveValues wave;
    // Levels are stored first to show that these states ignore them and still give 100 sine
    // values.
    wave.takeLevels({1, 2, 3});
    struct Case {
        RecordingState state;
        int first;
        int minimum;
        int maximum;
    };
    // At phase 0 the first bar sits on the middle line, 25 or 10. The wave swings by 15 around 25,
    // or by 10 around 10 while initializing.
    const Case cases[] = {
        // Truncated toward zero, so the crests of 40 and 20 fall between two bars.
        {RecordingState::ready, 25, 10, 39},
        {RecordingState::processing, 25, 10, 39},
        {RecordingState::complete, 25, 10, 39},
        {RecordingState::initializing, 10, 0, 19},
    };
    for (const Case& c : cases) {
        const std::vector<int> values = wave.values(c.state);
        ASSERT_EQ(values.size(), 100U);
        EXPECT_EQ(values.front(), c.first) << recordingStateName(c.state).toStdString();
        EXPECT_EQ(*std::min_element(values.begin(), values.end()), c.minimum);
        EXPECT_EQ(*std::max_element(values.begin(), values.end()), c.maximum);
    }
    // A quarter turn puts the crest on the first bar: 25 + 15 * 1 = 40, a value the unshifted wave
    // misses.
    wave.setPhase(std::numbers::pi / 2);
    EXPECT_EQ(wave.idleWave(RecordingState::ready).front(), 40);
}

TEST(WaveValues, BarHeightsFollowALensEnvelope) {
    struct Case {
        int index;
        int value;
        double height;
    };
    // A height is the value times sin(index * pi / 104), which is 0 at bar 0 and 1 at bar 52. The
    // small values 0 and 2 skip the envelope: at bar 50 it would turn 2 into about 1.996, yet
    // exactly 2 is expected. At bar 0 a value of 3 is not raised to that floor and gives 0.
    const Case cases[] = {
        {50, 0, 2},
        {50, 2, 2},
        {0, 3, 0},
        {0, 50, 0},
        {52, 3, 3},
        {52, 50, 50},
        {26, 50, 50 * std::sin(26 * std::numbers::pi / 104)},
        {99, 50, 50 * std::sin(99 * std::numbers::pi / 104)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(WaveValues::barHeight(c.index, c.value), c.height, 1e-9) << c.index << ", " << c.value;
    }
    // The envelope divides by 104, not 99, so the last bar does not shrink to nothing: 50 * sin(99
    // * pi / 104) is about 7.52.
    EXPECT_NEAR(WaveValues::barHeight(99, 50), 7.5, 0.1);
}

TEST(WaveValues, BarsLeftOfTheProgressAreBrighterWhileProcessing) {
    struct Case {
        int index;
        double height;
        RecordingState state;
        int progress;
        double opacity;
    };
    // The opacities from height 10 upwards follow 0.2 + height / 50: 25 gives 0.7, and 50 gives
    // 1.2, which is not cut to 1. Heights 0 and 2 would give 0.2 and 0.24 but are held at 0.3.
    // Processing adds 0.5 to bars whose index is below the progress, so at 40 bar 39 gets 0.9 and
    // bar 40 stays at 0.4. Progress has no effect while recording or printing, even at 100.
    const Case cases[] = {
        {0, 0, RecordingState::recording, 0, 0.3},     {0, 2, RecordingState::recording, 0, 0.3},
        {10, 25, RecordingState::recording, 100, 0.7}, {10, 50, RecordingState::ready, 0, 1.2},
        {39, 10, RecordingState::processing, 40, 0.9}, {40, 10, RecordingState::processing, 40, 0.4},
        {0, 10, RecordingState::processing, 0, 0.4},   {99, 10, RecordingState::processing, 100, 0.9},
        {5, 10, RecordingState::printing, 100, 0.4},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(WaveValues::barOpacity(c.index, c.height, c.state, c.progress), c.opacity, 1e-9)
            << c.index << " at " << c.progress;
    }
}

TEST(WaveValues, ThePhaseMovesOnlyWhileLoadingOrProcessingAndStaysBelowATurn) {
    const double step = 2 * std::numbers::pi / 60;
    EXPECT_DOUBLE_EQ(WaveValues::phaseStep(), 0.10471975511965977);
    for (const RecordingState state : {RecordingState::initializing, RecordingState::processing}) {
        WaveValues wave;
        EXPECT_TRUE(wave.advancePhase(state));
        EXPECT_DOUBLE_EQ(wave.phase(), step);
        // Starting at 6.2, one step passes the full turn: 6.2 + 0.1047 - 6.2832 is about 0.0215.
        // The phase keeps the excess and is not reset to 0.
        wave.setPhase(6.2);
        wave.advancePhase(state);
        EXPECT_NEAR(wave.phase(), 6.2 + step - 2 * std::numbers::pi, 1e-12);
        EXPECT_NEAR(wave.phase(), 0.0215, 1e-4);
    }
    for (const RecordingState state : {RecordingState::ready, RecordingState::recording,
                                       RecordingState::printing, RecordingState::complete}) {
        WaveValues wave;
        wave.setPhase(1);
        EXPECT_FALSE(wave.advancePhase(state));
        EXPECT_EQ(wave.phase(), 1) << recordingStateName(state).toStdString();
    }
    WaveValues wave;
    for (int tick = 0; tick < 60; ++tick) {
        wave.advancePhase(RecordingState::processing);
        EXPECT_LT(wave.phase(), 2 * std::numbers::pi);
    }
    // Sixty rounded steps may end just under a full turn or just over 0. The remainder is near 0
    // in both cases, where a plain comparison with 0 could fail.
    EXPECT_NEAR(std::remainder(wave.phase(), 2 * std::numbers::pi), 0, 1e-9)
        << "one turn in 60 ticks, 0.8 s at 75 a second";
}

TEST(WaveValues, EnergyStepsShowTheirRunOrTheirEnergy) {
    const QColor blue(0, 122, 255), pink(255, 45, 85), green(52, 199, 89), red(255, 59, 48);
    struct Case {
        EnergyChunk chunk;
        double height;
        QColor color;
    };
    // A run type sets the height by itself, 40 for an update and 80 for a commit, whatever the
    // energy. Without one the height is energy * 200, so 0.1 gives 20 and 0.05 gives 10, and the
    // colour goes from red to green somewhere between those two energies.
    const Case cases[] = {
        {{EnergyChunkRunType::update, 0.01F, 1}, 40, blue},
        {{EnergyChunkRunType::commit, 0.9F, 1}, 80, pink},
        {{std::nullopt, 0.1F, 1}, 20, green},
        {{std::nullopt, 0.05F, 1}, 10, red},
        {{std::nullopt, 0, 0}, 0, red},
    };
    for (const Case& c : cases) {
        // The energies are floats, and 0.1F is not exactly 0.1, hence a wider tolerance than for
        // the bar heights.
        EXPECT_NEAR(WaveValues::chunkHeight(c.chunk), c.height, 1e-4) << c.chunk.energy;
        EXPECT_EQ(WaveValues::chunkColor(c.chunk), c.color) << c.chunk.energy;
    }
}

} // namespace
