/*
 * Owns one whisper.cpp context, loads it from the first model file in the configured folder and
 * transcribes with it. Prewarming and loading share loadLocked, so whichever comes second finds
 * the context in place and does nothing. One mutex covers loading, unloading, state queries and
 * whole transcriptions. A transcription without a loaded model fails instead of loading one.
 */
#include "Speech/ax/AxEngine.h"

#include "Core/Logging.h"
#include "Speech/WhisperModelHeader.h"
#include "Speech/ax/AxWhisperRun.h"

#include <QDir>
#include <whisper.h>

Result<std::shared_ptr<AxEngine>, AxError> AxEngine::create(AxEngineConfig config) {
    auto engine = std::make_shared<AxEngine>(std::move(config));
    if (engine->config_.prewarm) {
        // A failure in either step discards the engine, so the caller gets only the error.
        if (auto prewarmed = engine->prewarmModels(); !prewarmed) {
            return fail(prewarmed.error());
        }
    }
    if (engine->config_.load) {
        if (auto loaded = engine->loadModels(); !loaded) {
            return fail(loaded.error());
        }
    }
    return engine;
}

AxEngine::AxEngine(AxEngineConfig config) : config_(std::move(config)) {}

AxEngine::~AxEngine() = default;

void AxEngine::ContextDeleter::operator()(whisper_context* context) const {
    whisper_free(context);
}

QString AxEngine::modelFilePath(const QString& folder) {
    // Sorted by name, so the choice is stable: ggml-base.bin wins over ggml-small.bin.
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.bin")}, QDir::Files, QDir::Name);
    return files.isEmpty() ? QString() : QDir(folder).filePath(files.first());
}

Result<void, AxError> AxEngine::prewarmModels() {
    std::lock_guard lock(mutex_);
    return loadLocked();
}

Result<void, AxError> AxEngine::loadModels() {
    std::lock_guard lock(mutex_);
    return loadLocked();
}

// The caller must hold mutex_, which is not recursive; calling loadModels from here would
// deadlock.
Result<void, AxError> AxEngine::loadLocked() {
    if (context_) {
        return {};
    }
    const QString path = modelFilePath(config_.modelFolder);
    if (path.isEmpty()) {
        return fail(AxError{QStringLiteral("No model file in ") + config_.modelFolder});
    }
    if (!whisperModelHeaderIsPlausible(path)) {
        return fail(AxError{QStringLiteral("Not a whisper.cpp model: ") + path});
    }
    whisper_context* context = nullptr;
    try {
        context =
            whisper_init_from_file_with_params(path.toUtf8().constData(), whisper_context_default_params());
    } catch (const std::exception& exception) {
        // The context is still null after an exception, so the check below reports the failure.
        Logging::error({"whisper.cpp failed:", exception.what()});
    }
    if (!context) {
        return fail(AxError{QStringLiteral("Could not load the model at ") + path});
    }
    context_.reset(context);
    if (config_.verbose) {
        Logging::info({"[AxEngine] Loaded " + path});
    }
    return {};
}

// Waits for a running transcription, so the context is never freed under it. Does nothing when no
// model is loaded.
void AxEngine::unloadModels() {
    std::lock_guard lock(mutex_);
    context_.reset();
}

bool AxEngine::isLoaded() const {
    std::lock_guard lock(mutex_);
    return context_ != nullptr;
}

Result<std::optional<AxResult>, AxError> AxEngine::transcribe(const std::vector<float>& samples,
                                                              const AxDecodingOptions& options,
                                                              ProgressCallback progress) {
    // Held for the whole run, so even isLoaded blocks until the transcription ends.
    std::lock_guard lock(mutex_);
    if (!context_) {
        return fail(AxError{QStringLiteral("The model is not loaded")});
    }
    return runWhisper(context_.get(), samples, options, std::move(progress));
}
