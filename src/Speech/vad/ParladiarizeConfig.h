#pragma once

// The application's record of the speech-detection configuration, with the engine's JSON keys.
// Decoding needs all eight keys; nothing missing is filled in from the defaults.

#include "Foundation/Result.h"

#include <QString>
#include <nlohmann/json.hpp>

enum class ParladiarizeError { invalidConfig };

struct ParladiarizeConfig {
    QString vadModelPath;
    int vadBatchSize = 16;
    double vadThreshold = 0.46;
    int vadMinSpeechDurationMs = 300;
    int vadMinSilenceDurationMs = 600;
    int vadWindowSizeSamples = 512;
    int vadSpeechPadMs = 200;
    int sampleRate = 16000;

    nlohmann::json toJson() const;
    static Result<ParladiarizeConfig, ParladiarizeError> fromJson(const nlohmann::json& json);

    bool operator==(const ParladiarizeConfig&) const = default;
};
