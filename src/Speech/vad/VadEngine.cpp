/*
 * Loads the detector before building the engine, so an engine from create always holds a detector
 * that detector() can dereference.
 */
#include "Speech/vad/VadEngine.h"

std::unique_ptr<VadEngine> VadEngine::create(const VadConfig& config) {
    auto detector = SpeechDetector::create(config.VAD_MODEL_PATH);
    if (!detector)
        return nullptr;
    return std::make_unique<VadEngine>(config, std::move(detector));
}

VadEngine::VadEngine(VadConfig config, std::unique_ptr<SpeechDetector> detector)
    : config_(std::move(config)), detector_(std::move(detector)) {}
