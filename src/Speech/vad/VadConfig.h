#pragma once

// The speech-detection engine's configuration, read from a JSON file or JSON text with all
// eight keys. Only the model path and the sample rate are used: the detector itself runs
// with fixed values.

#include <cstdint>
#include <optional>
#include <string>

struct VadConfig {
    std::string VAD_MODEL_PATH = "/usr/share/parlavinetto/silero_vad.onnx";
    int32_t VAD_BATCH_SIZE = 16;
    float VAD_THRESHOLD = 0.46f;
    int32_t VAD_MIN_SPEECH_DURATION_MS = 300;
    int32_t VAD_MIN_SILENCE_DURATION_MS = 600;
    int32_t VAD_WINDOW_SIZE_SAMPLES = 512;
    int32_t VAD_SPEECH_PAD_MS = 200;
    int32_t SAMPLE_RATE = 16000;
};

// `text` names a JSON file, or is JSON itself when no such file parses. None when neither
// parses or a key is missing or of the wrong kind.
std::optional<VadConfig> loadVadConfig(const char* text);
