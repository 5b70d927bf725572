/*
 * Turns a mode template into JSON and back. Reading is strict: it checks the required keys and
 * their types before it copies the plain fields, so a template comes back whole or not at all,
 * while extra keys are ignored. The checks must stay ahead of the reads, which rely on them.
 */
#include "Modes/ModeConfiguration.h"

namespace {
QString text(const nlohmann::json& value) {
    // get_ref throws when the value is not a string, so callers test the type first. It borrows
    // the stored string instead of copying it.
    const auto& utf8 = value.get_ref<const std::string&>();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}
} // namespace

nlohmann::ordered_json ModeConfiguration::toJson() const {
    nlohmann::ordered_json json;
    json["name"] = name.toStdString();
    json["icon"] = icon.toStdString();
    json["description"] = description.toStdString();
    json["prompt"] = prompt.toStdString();
    auto examples = nlohmann::ordered_json::array();
    for (const PromptExample& example : promptExamples) {
        examples.push_back(example.toJson());
    }
    json["promptExamples"] = std::move(examples);
    json["realtimeOutput"] = realtimeOutput;
    json["useSystemAudio"] = useSystemAudio;
    json["diarize"] = diarize;
    return json;
}

std::optional<ModeConfiguration> ModeConfiguration::fromJson(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    for (const char* key : {"name", "icon", "description", "prompt"}) {
        // The test for the key must come first: on a const value, operator[] requires that the key
        // exists.
        if (!value.contains(key) || !value[key].is_string()) {
            return std::nullopt;
        }
    }
    for (const char* key : {"realtimeOutput", "useSystemAudio", "diarize"}) {
        if (!value.contains(key) || !value[key].is_boolean()) {
            return std::nullopt;
        }
    }
    if (!value.contains("promptExamples") || !value["promptExamples"].is_array()) {
        return std::nullopt;
    }
    ModeConfiguration configuration;
    for (const auto& element : value["promptExamples"]) {
        if (!element.is_object() || !element.contains("id") || !element["id"].is_string() ||
            !element.contains("input") || !element["input"].is_string() || !element.contains("output") ||
            !element["output"].is_string()) {
            return std::nullopt;
        }
        const QUuid id(text(element["id"]));
        // QUuid turns text it cannot parse into the null id, so one malformed id refuses the whole
        // template, not just its example.
        if (id.isNull()) {
            return std::nullopt;
        }
        configuration.promptExamples.emplace_back(text(element["input"]), text(element["output"]), id);
    }
    configuration.name = text(value["name"]);
    configuration.icon = text(value["icon"]);
    configuration.description = text(value["description"]);
    configuration.prompt = text(value["prompt"]);
    configuration.realtimeOutput = value["realtimeOutput"].get<bool>();
    configuration.useSystemAudio = value["useSystemAudio"].get<bool>();
    configuration.diarize = value["diarize"].get<bool>();
    return configuration;
}
