#pragma once

// What the dictation needs of the on-device engine that runs CoreML-style speech models
// (engine `ax`): an engine object made from its settings that prewarms, loads and unloads the
// models of one folder and transcribes samples with decoding options. The dictation calls every
// operation from a background task and waits for it; each may fail with an error text.
// The engine is given the audio source its stream transcribers listen to.

#include "Foundation/Result.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AxAudioProcessing;

struct AxEngineSettings {
    QString modelVariant;       // the model's id without "ax-"
    QString modelFolder;        // the model's folder under the support folder
    QString downloadBase;       // the support folder
    QString tokenizerFolder;    // the support folder
    bool verboseLogging = true; // the engine logs at its information level
    bool download = false;
    bool prewarm = false;
    bool load = false;
    bool backgroundDownload = false;
    // The microphone source of the engine's stream transcribers; none: they cannot listen.
    std::shared_ptr<AxAudioProcessing> audioProcessor;
};

struct AxDecodingOptions {
    bool verbose = false;
    bool translate = false;
    QString language;
    float temperature = 0.0f;
    float temperatureIncrementOnFallback = 0.2f;
    int temperatureFallbackCount = 5;
    int sampleLength = 224;
    int topK = 5;
    bool usePrefillPrompt = true;
    bool usePrefillCache = true;
    bool skipSpecialTokens = true;
    bool withoutTimestamps = false;
    bool wordTimestamps = false;
    std::optional<float> maxInitialTimestamp;
    std::vector<float> clipTimestamps;
    bool suppressBlank = false;
    // Token lists of the streaming transcriber: the decoder's prompt, the forced start of its
    // output, and tokens never to produce. None: not used.
    std::optional<std::vector<int>> promptTokens;
    std::optional<std::vector<int>> prefixTokens;
    std::optional<std::vector<int>> suppressTokens;
    float compressionRatioThreshold = 2.4f;
    float logProbThreshold = -1.0f;
    float firstTokenLogProbThreshold = -0.7f;
    float noSpeechThreshold = 0.6f;
};

// A piece of the engine's transcript; times in seconds from the start of its audio.
struct AxTranscriptionSegment {
    float start = 0;
    float end = 0;
    QString text;

    bool operator==(const AxTranscriptionSegment&) const = default;
};

struct AxTranscriptionResult {
    QString text;
    std::vector<AxTranscriptionSegment> segments;
};

class AxEngine {
public:
    virtual ~AxEngine() = default;

    virtual Result<void, QString> prewarmModels() = 0;
    virtual Result<void, QString> loadModels() = 0;
    virtual void unloadModels() = 0;
    // The audio source of the settings the engine was made with.
    virtual std::shared_ptr<AxAudioProcessing> audioProcessor() const = 0;
    // None when the engine produced no result.
    virtual Result<std::optional<AxTranscriptionResult>, QString>
    transcribe(const std::vector<float>& samples, const AxDecodingOptions& options) = 0;
};

using AxEngineFactory = std::function<Result<std::shared_ptr<AxEngine>, QString>(const AxEngineSettings&)>;
