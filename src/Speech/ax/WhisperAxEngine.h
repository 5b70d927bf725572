#pragma once

// The on-device streaming engine over whisper.cpp. An engine is made from its settings (its
// model folder holds the whisper.cpp model file of its Whisper variant), prewarmed and loaded,
// and then transcribes samples with decoding options, one call at a time, with or without
// progress reports. whisper.cpp cannot honour every decoding option; AxWhisperRun.h says what
// is done with each.

#include "Foundation/Result.h"
#include "Speech/AxEngine.h"
#include "Speech/ax/AxTranscribing.h"

#include <QString>
#include <memory>
#include <mutex>

struct whisper_context;

class WhisperAxEngine : public AxEngine, public AxTranscribing {
public:
    // Creating an engine only records its settings, unless `prewarm` or `load` ask more.
    static Result<std::shared_ptr<WhisperAxEngine>, QString> create(const AxEngineSettings& settings);
    // The factory the dictation creates its engines with.
    static AxEngineFactory factory();

    explicit WhisperAxEngine(AxEngineSettings settings);
    ~WhisperAxEngine() override;
    WhisperAxEngine(const WhisperAxEngine&) = delete;
    WhisperAxEngine& operator=(const WhisperAxEngine&) = delete;

    const AxEngineSettings& settings() const { return settings_; }

    // The whisper.cpp model file in the model folder: the first ".bin" file, by name.
    static QString modelFilePath(const QString& folder);

    // whisper.cpp has no device specialisation: prewarming checks the model file and loads it,
    // so that the load that follows finds it in memory.
    Result<void, QString> prewarmModels() override;
    Result<void, QString> loadModels() override;
    void unloadModels() override;
    std::shared_ptr<AxAudioProcessing> audioProcessor() const override;
    bool isLoaded() const;

    Result<std::optional<AxTranscriptionResult>, QString>
    transcribe(const std::vector<float>& samples, const AxDecodingOptions& options) override;
    Result<std::optional<AxResult>, AxError> transcribe(const std::vector<float>& samples,
                                                        const AxDecodingOptions& options,
                                                        ProgressCallback progress) override;

private:
    struct ContextDeleter {
        void operator()(whisper_context* context) const;
    };
    Result<void, QString> loadLocked();

    AxEngineSettings settings_;
    mutable std::mutex mutex_; // one call at a time; guards the context
    std::unique_ptr<whisper_context, ContextDeleter> context_;
    qint64 modelFileBytes_ = 0;
};
