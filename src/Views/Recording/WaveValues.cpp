/*
 * Computes the numbers behind the wave and the energy overlay, without painting. Two pieces of
 * state feed values(): the last levels taken, used while recording, and the phase, which shapes
 * the sine wave in the other states. The static functions then turn a bar value into a height and
 * a height into an opacity.
 */
#include "Views/Recording/WaveValues.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double WaveValues::phaseStep() {
    return 2 * std::numbers::pi / 60;
}

bool WaveValues::advancePhase(RecordingState state) {
    if (state != RecordingState::initializing && state != RecordingState::processing) {
        return false;
    }
    phase_ += phaseStep();
    // Sixty steps make a full turn. Subtracting the turn instead of resetting to 0 keeps the
    // remainder, so the wave runs on without a jump.
    if (phase_ >= 2 * std::numbers::pi) {
        phase_ -= 2 * std::numbers::pi;
    }
    return true;
}

// The bars span two full sine periods. Values run from 0 to 20 while initializing and from 10 to
// 40 otherwise, truncated to whole numbers.
std::vector<int> WaveValues::idleWave(RecordingState state) const {
    const bool loading = state == RecordingState::initializing;
    const double amplitude = loading ? 10 : 15;
    const double offset = loading ? 10 : 25;
    std::vector<int> wave;
    wave.reserve(totalCount);
    for (int i = 0; i < totalCount; ++i) {
        wave.push_back(
            static_cast<int>(std::sin(i * 4 * std::numbers::pi / totalCount + phase_) * amplitude + offset));
    }
    return wave;
}

void WaveValues::takeLevels(const std::vector<int64_t>& levels) {
    if (!levels.empty()) {
        levels_ = levels;
    }
}

std::vector<int> WaveValues::values(RecordingState state) const {
    std::vector<int> result;
    if (state == RecordingState::recording) {
        if (levels_.empty()) {
            return std::vector<int>(totalCount, 0);
        }
        // Fewer than 100 levels give a shorter result, not one padded with zeros.
        const std::size_t kept = std::min<std::size_t>(levels_.size(), 100);
        result.reserve(kept);
        for (auto level = levels_.end() - static_cast<std::ptrdiff_t>(kept); level != levels_.end();
             ++level) {
            // A level of 20 gives 40; one of 30 would give 60 and is cut to 50.
            result.push_back(static_cast<int>(std::min<int64_t>(*level * 2, maxHeight)));
        }
        return result;
    }
    result = idleWave(state);
    for (int& value : result) {
        value = std::min(value, maxHeight);
    }
    return result;
}

// Values below 3 skip the envelope and give a flat line of 2. The envelope peaks at index 52: a
// value of 40 is 40 high there, but about 28 at index 26.
double WaveValues::barHeight(int index, int value) {
    if (value < 3) {
        return 2;
    }
    const double height = value * std::sin(index * std::numbers::pi / (totalCount + 4));
    return std::clamp(height, 0.0, static_cast<double>(maxHeight));
}

// Heights up to 5 all get the floor of 0.3. A height of 10 gives 0.4, or 0.9 left of the progress
// while processing.
double WaveValues::barOpacity(int index, double height, RecordingState state, int transcribeProgress) {
    const double boost = state == RecordingState::processing && index < transcribeProgress ? 0.5 : 0;
    return std::max(0.3, height / maxHeight + 0.2 + boost);
}

// A step with a run type ignores its energy; otherwise an energy of 0.1 is 20 high.
double WaveValues::chunkHeight(const EnergyChunk& chunk) {
    if (!chunk.run) {
        return chunk.energy * 200.0;
    }
    return *chunk.run == EnergyChunkRunType::update ? 40 : 80;
}

QColor WaveValues::chunkColor(const EnergyChunk& chunk) {
    if (chunk.run) {
        return *chunk.run == EnergyChunkRunType::update ? QColor(0, 122, 255) : QColor(255, 45, 85);
    }
    return chunk.energy > energyThreshold ? QColor(52, 199, 89) : QColor(255, 59, 48);
}
