#pragma once

// What the live path needs of the CoreML-style engine's stream transcriber: one transcriber per
// stream (microphone or system audio) made over the engine with decoding options and settings,
// a start that runs until stopped, a stop, and a callback with the old and new state on every
// change. Both operations block the calling thread.

#include "Audio/EnergyChunk.h"
#include "Foundation/Result.h"
#include "Speech/AxEngine.h"

#include <functional>
#include <memory>
#include <vector>

struct AxStreamTranscriberState {
    std::vector<AxTranscriptionSegment> confirmedSegments;
    std::vector<AxTranscriptionSegment> unconfirmedSegments;
};

struct AxStreamTranscriberSettings {
    int requiredSegmentsForConfirmation = 2;
    float silenceThreshold = 0.3f;
    int compressionCheckWindow = 20;
    bool useVAD = true;
};

class AxStreamTranscriber {
public:
    virtual ~AxStreamTranscriber() = default;

    virtual Result<void, QString> startStreamTranscription() = 0;
    virtual void stopStreamTranscription() = 0;
};

using AxStreamStateCallback =
    std::function<void(const AxStreamTranscriberState& oldState, const AxStreamTranscriberState& newState)>;

using AxStreamTranscriberFactory = std::function<std::shared_ptr<AxStreamTranscriber>(
    const std::shared_ptr<AxEngine>& engine, StreamType stream, const AxDecodingOptions& options,
    const AxStreamTranscriberSettings& settings, AxStreamStateCallback callback)>;
