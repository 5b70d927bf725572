/*
 * Converts the configuration to JSON and back. toJson writes the same eight keys that fromJson
 * demands, so the two must change together. fromJson checks presence and type key by key and
 * returns either a complete configuration or invalidConfig, not a partly read one.
 */
#include "Speech/vad/ParladiarizeConfig.h"

#include <limits>

namespace {

// Accepts only JSON integers, so 16.0 or "16" fails, and leaves `out` untouched on failure.
bool readInt(const nlohmann::json& json, const char* key, int& out) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer())
        return false;
    // The library stores unsigned and signed integers separately, so each is compared in its own
    // type before narrowing. 3000000000 is refused here instead of wrapping to a negative int.
    if (it->is_number_unsigned() ? it->get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())
                                 : (it->get<int64_t>() < std::numeric_limits<int>::min() ||
                                    it->get<int64_t>() > std::numeric_limits<int>::max()))
        return false;
    out = it->get<int>();
    return true;
}

} // namespace

nlohmann::json ParladiarizeConfig::toJson() const {
    // toStdString yields UTF-8, the encoding the JSON library needs when it dumps the text.
    return nlohmann::json{{"VAD_MODEL_PATH", vadModelPath.toStdString()},
                          {"VAD_BATCH_SIZE", vadBatchSize},
                          {"VAD_THRESHOLD", vadThreshold},
                          {"VAD_MIN_SPEECH_DURATION_MS", vadMinSpeechDurationMs},
                          {"VAD_MIN_SILENCE_DURATION_MS", vadMinSilenceDurationMs},
                          {"VAD_WINDOW_SIZE_SAMPLES", vadWindowSizeSamples},
                          {"VAD_SPEECH_PAD_MS", vadSpeechPadMs},
                          {"SAMPLE_RATE", sampleRate}};
}

Result<ParladiarizeConfig, ParladiarizeError> ParladiarizeConfig::fromJson(const nlohmann::json& json) {
    ParladiarizeConfig config;
    if (!json.is_object())
        return fail(ParladiarizeError::invalidConfig);
    const auto path = json.find("VAD_MODEL_PATH");
    const auto threshold = json.find("VAD_THRESHOLD");
    // The threshold may be any JSON number, so an integer such as 1 is accepted and converted to
    // double below.
    if (path == json.end() || !path->is_string() || threshold == json.end() || !threshold->is_number())
        return fail(ParladiarizeError::invalidConfig);
    if (!readInt(json, "VAD_BATCH_SIZE", config.vadBatchSize) ||
        !readInt(json, "VAD_MIN_SPEECH_DURATION_MS", config.vadMinSpeechDurationMs) ||
        !readInt(json, "VAD_MIN_SILENCE_DURATION_MS", config.vadMinSilenceDurationMs) ||
        !readInt(json, "VAD_WINDOW_SIZE_SAMPLES", config.vadWindowSizeSamples) ||
        !readInt(json, "VAD_SPEECH_PAD_MS", config.vadSpeechPadMs) ||
        !readInt(json, "SAMPLE_RATE", config.sampleRate))
        return fail(ParladiarizeError::invalidConfig);
    config.vadModelPath = QString::fromStdString(path->get<std::string>());
    config.vadThreshold = threshold->get<double>();
    return config;
}
