#pragma once

// The values behind the level wave's bars: while recording, the latest audio levels doubled (a
// buffer that brought no samples leaves the last levels standing, and before the first levels
// every bar stands at the floor of silence); in every other state a sine wave whose phase moves
// while a model loads or the recording is transcribed, and stands still otherwise. Each bar's
// height follows a lens-shaped envelope; while processing, the bars left of the progress are brighter. The energy steps'
// bars of the debugging overlay: a fixed height for the steps that started or committed a piece
// of speech, the energy otherwise, coloured by whether it is above the speech threshold. Plain
// values.

#include "App/RecordingState.h"
#include "Audio/EnergyChunk.h"

#include <QColor>
#include <cstdint>
#include <vector>

class WaveValues {
public:
    static constexpr int maxHeight = 50;
    static constexpr int totalCount = 100;
    static constexpr int barWidth = 2;
    static constexpr int barSpacing = 2;
    static constexpr int height = 80;
    // The clock that moves the phase.
    static constexpr int ticksPerSecond = 75;

    // The phase step of one tick (while it moves), in radians.
    static double phaseStep();

    double phase() const { return phase_; }
    void setPhase(double phase) { phase_ = phase; }
    // One tick of the clock; true when the phase moved (only while initializing or processing).
    bool advancePhase(RecordingState state);

    // The sine values for the state at the current phase.
    std::vector<int> idleWave(RecordingState state) const;
    // The recorder's latest levels; an empty list (a buffer without samples) keeps the last ones.
    void takeLevels(const std::vector<int64_t>& levels);
    // The recording ended: the next one starts from silence.
    void forgetLevels() { levels_.clear(); }
    // The bar values: the doubled levels while recording (silence before the first levels), else
    // the idle wave; each at most maxHeight, and no more than 100 of them (the latest).
    std::vector<int> values(RecordingState state) const;

    static double barHeight(int index, int value);
    static double barOpacity(int index, double height, RecordingState state, int transcribeProgress);

    // The debugging overlay shows the latest this many steps of each stream.
    static constexpr std::size_t chunkCount = 200;
    static double chunkHeight(const EnergyChunk& chunk);
    static QColor chunkColor(const EnergyChunk& chunk);

private:
    double phase_ = 0;
    std::vector<int64_t> levels_;
};
