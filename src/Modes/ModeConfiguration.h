#pragma once

// One built-in mode template: what a mode made from it starts with. Its JSON form holds the
// eight field names as keys, all required when read.

#include "Modes/PromptExample.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

struct ModeConfiguration {
    QString name;
    QString icon;
    QString description;
    QString prompt;
    std::vector<PromptExample> promptExamples;
    bool realtimeOutput = false;
    bool useSystemAudio = false;
    bool diarize = false;

    nlohmann::ordered_json toJson() const;
    // None when a key is missing or holds a value of another type.
    static std::optional<ModeConfiguration> fromJson(const nlohmann::json& value);
};
