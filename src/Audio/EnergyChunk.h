#pragma once

// Energy steps of a recording stream and the speech commits cut from them.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

enum class StreamType { microphone = 0, system = 1 };

enum class EnergyChunkRunType { update = 0, commit = 1 };

// One 50 ms step of a stream.
struct EnergyChunk {
    std::optional<EnergyChunkRunType> run;
    float energy = 0;      // mean absolute sample value, 0 when not above 0.001
    float totalEnergy = 0; // sum of absolute sample values, 0 when not above 0.001
    friend bool operator==(const EnergyChunk&, const EnergyChunk&) = default;
};

inline constexpr float energyThreshold = 0.05f;
inline constexpr int64_t energyStepMs = 50;
inline constexpr size_t energyWindowSamples = 16000 / 1000 * 50;

struct Energy {
    float total = 0;
    float average = 0;
    float peak = 0;
};

// Sum, mean and (signed) largest value of the samples; each 0 unless above 0.001.
Energy calculateEnergy(const float* samples, size_t count);
inline Energy calculateEnergy(const std::vector<float>& samples) {
    return calculateEnergy(samples.data(), samples.size());
}

// The chunk of one step over the newest 800 samples (all of them when fewer).
EnergyChunk energyChunkOf(const std::vector<float>& samples);

// What a commit of one stream hands out, when it hands out anything.
struct SpeechPiece {
    size_t sampleCount = 0; // taken from the end of the stream's samples
    EnergyChunkRunType run = EnergyChunkRunType::update;
};

// Decides the commit of one stream whose last acknowledged commit was at `lastRunMs`; marks the
// last chunk with the piece's run when there is a piece.
std::optional<SpeechPiece> decideSpeechCommit(std::vector<EnergyChunk>& chunks, size_t sampleCount,
                                              int64_t nowMs, int64_t lastRunMs, bool forceCommit);
