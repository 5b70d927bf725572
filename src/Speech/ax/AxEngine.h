#pragma once

// The on-device streaming engine over whisper.cpp. An engine is created with a model folder
// (which holds the whisper.cpp model file of its Whisper variant), prewarmed and loaded, and
// then transcribes samples with decoding options, one call at a time. whisper.cpp cannot honour
// every decoding option; transcribe() says what it does with each.

#include "Core/Result.h"
#include "Speech/ax/AxAudioProcessing.h"
#include "Speech/ax/AxTranscribing.h"

#include <QString>
#include <memory>
#include <mutex>

struct whisper_context;

struct AxEngineConfig {
    QString model;           // the Whisper variant, "small.en"
    QString modelRepository; // empty: the catalogue's
    QString modelFolder;
    QString downloadBase;
    QString tokenizerFolder;
    std::shared_ptr<AxAudioProcessing> audioProcessor;
    bool verbose = true;
    bool download = false;
    bool prewarm = false;
    bool load = false;
};

class AxEngine : public AxTranscribing {
public:
    // Creating an engine only records its settings, unless `prewarm` or `load` ask more.
    static Result<std::shared_ptr<AxEngine>, AxError> create(AxEngineConfig config);

    explicit AxEngine(AxEngineConfig config);
    ~AxEngine() override;
    AxEngine(const AxEngine&) = delete;
    AxEngine& operator=(const AxEngine&) = delete;

    const AxEngineConfig& config() const { return config_; }
    std::shared_ptr<AxAudioProcessing> audioProcessor() const { return config_.audioProcessor; }

    // The whisper.cpp model file in the model folder: the first ".bin" file, by name.
    static QString modelFilePath(const QString& folder);

    // whisper.cpp has no device specialisation: prewarming checks the model file and loads it,
    // so that the load that follows finds it in memory.
    Result<void, AxError> prewarmModels();
    Result<void, AxError> loadModels();
    void unloadModels();
    bool isLoaded() const;

    Result<std::optional<AxResult>, AxError> transcribe(const std::vector<float>& samples,
                                                        const AxDecodingOptions& options,
                                                        ProgressCallback progress) override;

private:
    struct ContextDeleter {
        void operator()(whisper_context* context) const;
    };
    Result<void, AxError> loadLocked();

    AxEngineConfig config_;
    mutable std::mutex mutex_; // one call at a time; guards the context
    std::unique_ptr<whisper_context, ContextDeleter> context_;
};
