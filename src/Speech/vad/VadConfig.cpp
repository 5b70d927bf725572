/*
 * Turns a file path or JSON text into a VadConfig, or into nothing. The text is first tried as a
 * file, then as JSON, and the values are copied out only after all eight keys have passed their
 * type checks, so the defaults in VadConfig never stand in for a missing key.
 */
#include "Speech/vad/VadConfig.h"

#include "Foundation/Logging.h"

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Parsing with exceptions off reports bad input as a discarded value, which the caller must test
// before use.
json parseConfiguration(const char* text) {
    std::ifstream file(text, std::ios::binary);
    if (file) {
        json fromFile = json::parse(file, nullptr, false);
        if (!fromFile.is_discarded())
            return fromFile;
    }
    return json::parse(text, nullptr, false);
}

// Takes whole numbers that fit 32 bits: 3000000000 and 1.0 are both refused, and out then keeps
// its value.
bool readInteger(const json& object, const char* key, int32_t& out) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return false;
    // Unsigned values are compared as such, since one above the signed 64-bit range would turn
    // negative in the branch below.
    if (it->is_number_unsigned()) {
        const auto value = it->get<uint64_t>();
        if (value > uint64_t(std::numeric_limits<int32_t>::max()))
            return false;
        out = int32_t(value);
        return true;
    }
    const auto value = it->get<int64_t>();
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    out = int32_t(value);
    return true;
}

} // namespace

std::optional<VadConfig> loadVadConfig(const char* text) {
    if (text == nullptr)
        return std::nullopt;
    const json object = parseConfiguration(text);
    if (object.is_discarded() || !object.is_object()) {
        Logging::error({"Speech detection: the configuration is neither a JSON file nor JSON text"});
        return std::nullopt;
    }
    VadConfig config;
    const auto path = object.find("VAD_MODEL_PATH");
    const auto threshold = object.find("VAD_THRESHOLD");
    // The order matters: each iterator is compared with end() before it is dereferenced.
    const bool complete =
        path != object.end() && path->is_string() && threshold != object.end() && threshold->is_number() &&
        readInteger(object, "VAD_BATCH_SIZE", config.VAD_BATCH_SIZE) &&
        readInteger(object, "VAD_MIN_SPEECH_DURATION_MS", config.VAD_MIN_SPEECH_DURATION_MS) &&
        readInteger(object, "VAD_MIN_SILENCE_DURATION_MS", config.VAD_MIN_SILENCE_DURATION_MS) &&
        readInteger(object, "VAD_WINDOW_SIZE_SAMPLES", config.VAD_WINDOW_SIZE_SAMPLES) &&
        readInteger(object, "VAD_SPEECH_PAD_MS", config.VAD_SPEECH_PAD_MS) &&
        readInteger(object, "SAMPLE_RATE", config.SAMPLE_RATE);
    if (!complete) {
        Logging::error({"Speech detection: the configuration lacks a key or has one of the wrong type"});
        return std::nullopt;
    }
    config.VAD_MODEL_PATH = path->get<std::string>();
    config.VAD_THRESHOLD = threshold->get<float>();
    return config;
}
