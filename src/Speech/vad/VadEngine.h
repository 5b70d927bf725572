#pragma once

// The speech-detection engine: its configuration and the one detector it owns.

#include "Speech/vad/SpeechDetector.h"
#include "Speech/vad/VadConfig.h"

#include <memory>

class VadEngine {
public:
    // Null when the detector's model cannot be loaded.
    static std::unique_ptr<VadEngine> create(const VadConfig& config);

    VadEngine(VadConfig config, std::unique_ptr<SpeechDetector> detector);

    const VadConfig& config() const { return config_; }
    SpeechDetector& detector() { return *detector_; }

private:
    VadConfig config_;
    std::unique_ptr<SpeechDetector> detector_;
};
