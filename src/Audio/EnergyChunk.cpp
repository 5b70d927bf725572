/*
 * Measures the loudness of short steps of a stream and decides from the latest steps whether a
 * piece of speech should be handed out. That needs speech since the last run and then either a
 * pause or a long wait. No state is kept here: the caller supplies the chunks and both times.
 */
#include "Audio/EnergyChunk.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float energyFloor = 0.001f;
constexpr int64_t minimumIntervalMs = 100;
constexpr int64_t forcedCommitMs = 10'000;
constexpr size_t pauseChunks = 4;
constexpr size_t finishedChunks = 15;

float aboveFloor(float value) {
    return value > energyFloor ? value : 0.0f;
}

// Looks at all chunks when there are fewer than lastCount, so two silent chunks alone also pass a
// test for 15.
bool allSilent(const std::vector<EnergyChunk>& chunks, size_t lastCount) {
    const size_t from = chunks.size() > lastCount ? chunks.size() - lastCount : 0;
    return std::all_of(chunks.begin() + std::ptrdiff_t(from), chunks.end(),
                       [](const EnergyChunk& chunk) { return chunk.energy < energyThreshold; });
}
} // namespace

Energy calculateEnergy(const float* samples, size_t count) {
    float total = 0;
    std::optional<float> peak;
    for (size_t i = 0; i < count; ++i) {
        total += std::fabs(samples[i]);
        peak = peak ? std::max(*peak, samples[i]) : samples[i];
    }
    const float average = count ? total / float(count) : 0.0f;
    return Energy{aboveFloor(total), std::isfinite(average) ? aboveFloor(average) : 0.0f,
                  aboveFloor(peak.value_or(0))};
}

EnergyChunk energyChunkOf(const std::vector<float>& samples) {
    const size_t count = std::min(samples.size(), energyWindowSamples);
    const Energy energy = calculateEnergy(samples.data() + (samples.size() - count), count);
    return EnergyChunk{std::nullopt, energy.average, energy.total};
}

// With elapsed at 1000 ms the last 20 chunks are searched. If speech first appears 12 chunks from
// the end and the last 4 are silent, the piece is 12 * 800 = 9600 samples, and the silence before
// it is left out.
std::optional<SpeechPiece> decideSpeechCommit(std::vector<EnergyChunk>& chunks, size_t sampleCount,
                                              int64_t nowMs, int64_t lastRunMs, bool forceCommit) {
    const int64_t elapsed = nowMs - lastRunMs;
    // Also catches a negative elapsed time, which would turn into a huge count below.
    if (elapsed <= minimumIntervalMs) {
        return std::nullopt;
    }
    const size_t recentCount = std::min(chunks.size(), size_t(elapsed / energyStepMs));
    const auto recentBegin = chunks.end() - std::ptrdiff_t(recentCount);
    const bool hasSpeech = std::any_of(
        recentBegin, chunks.end(), [](const EnergyChunk& chunk) { return chunk.energy >= energyThreshold; });
    const bool inPause = allSilent(chunks, pauseChunks);
    if (!hasSpeech || !(inPause || elapsed > forcedCommitMs)) {
        return std::nullopt;
    }
    // forceCommit affects the kind of run and does not lift the checks above.
    const EnergyChunkRunType run = allSilent(chunks, finishedChunks) || forceCommit
                                       ? EnergyChunkRunType::commit
                                       : EnergyChunkRunType::update;
    // The list cannot be empty here, since speech was found in it.
    chunks.back().run = run;
    const auto firstSpeech = std::find_if(
        recentBegin, chunks.end(), [](const EnergyChunk& chunk) { return chunk.energy >= energyThreshold; });
    const auto kept = size_t(chunks.end() - firstSpeech);
    return SpeechPiece{std::min(sampleCount, kept * energyWindowSamples), run};
}
