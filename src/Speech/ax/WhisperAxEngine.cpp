/*
 * Owns a whisper.cpp context for one model folder and runs transcriptions on it. create builds the
 * engine and loads the model if the settings ask for it; otherwise loadModels must come before
 * transcribe, which fails without a context. One mutex guards the context through loading,
 * unloading and the whole of a decode, so these wait for each other. The transcribe overload
 * without a callback goes through the one with it and reduces the result to text and timed
 * segments.
 */
#include "Speech/ax/WhisperAxEngine.h"

#include "Foundation/Logging.h"
#include "Models/WhisperModelFile.h"
#include "Speech/ax/AxWhisperRun.h"

#include <QDir>
#include <QFileInfo>
#include <whisper.h>

Result<std::shared_ptr<WhisperAxEngine>, QString> WhisperAxEngine::create(const AxEngineSettings& settings) {
    auto engine = std::make_shared<WhisperAxEngine>(settings);
    if (settings.prewarm) {
        // Prewarming loads the model in full, so the load step after it finds the context in place
        // and returns at once. If either step fails, the engine is dropped and only the message is
        // returned.
        if (auto prewarmed = engine->prewarmModels(); !prewarmed) {
            return fail(prewarmed.error());
        }
    }
    if (settings.load) {
        if (auto loaded = engine->loadModels(); !loaded) {
            return fail(loaded.error());
        }
    }
    return engine;
}

AxEngineFactory WhisperAxEngine::factory() {
    return [](const AxEngineSettings& settings) -> Result<std::shared_ptr<AxEngine>, QString> {
        auto created = create(settings);
        if (!created) {
            return fail(created.error());
        }
        // The result types of the two engine pointers differ, so value and error are unwrapped and
        // wrapped again.
        return std::shared_ptr<AxEngine>(created.value());
    };
}

WhisperAxEngine::WhisperAxEngine(AxEngineSettings settings) : settings_(std::move(settings)) {}

WhisperAxEngine::~WhisperAxEngine() = default;

void WhisperAxEngine::ContextDeleter::operator()(whisper_context* context) const {
    whisper_free(context);
}

// Takes the first file by name when there are several: "ggml-base.bin" comes before
// "ggml-tiny.bin". Empty if the folder has none.
QString WhisperAxEngine::modelFilePath(const QString& folder) {
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.bin")}, QDir::Files, QDir::Name);
    return files.isEmpty() ? QString() : QDir(folder).filePath(files.first());
}

Result<void, QString> WhisperAxEngine::prewarmModels() {
    std::lock_guard lock(mutex_);
    return loadLocked();
}

Result<void, QString> WhisperAxEngine::loadModels() {
    std::lock_guard lock(mutex_);
    return loadLocked();
}

// The caller holds the mutex. Repeated calls succeed without reloading, and a failed one leaves
// the engine unloaded, so it can be tried again.
Result<void, QString> WhisperAxEngine::loadLocked() {
    if (context_) {
        return {};
    }
    const QString path = modelFilePath(settings_.modelFolder);
    if (path.isEmpty()) {
        return fail(QStringLiteral("No model file in ") + settings_.modelFolder);
    }
    if (const auto checked = checkWhisperModelFile(path); !checked) {
        return fail(QStringLiteral("Not a usable whisper.cpp model (%1): %2").arg(checked.error(), path));
    }
    // Stays null if whisper.cpp throws, so an exception and a plain load failure end in the same
    // check.
    whisper_context* context = nullptr;
    try {
        context =
            whisper_init_from_file_with_params(path.toUtf8().constData(), whisper_context_default_params());
    } catch (const std::exception& exception) {
        Logging::error({"whisper.cpp failed:", exception.what()});
    }
    if (!context) {
        return fail(QStringLiteral("Could not load the model at ") + path);
    }
    context_.reset(context);
    // Kept for runWhisper, which derives the thread count from it, so the file is not looked up
    // again at each transcription.
    modelFileBytes_ = QFileInfo(path).size();
    if (settings_.verboseLogging) {
        Logging::info({"[AxEngine] Loaded " + path});
    }
    return {};
}

// Waits for a running transcription to end before freeing the context under it. loadModels can
// load the model again afterwards.
void WhisperAxEngine::unloadModels() {
    std::lock_guard lock(mutex_);
    context_.reset();
}

std::shared_ptr<AxAudioProcessing> WhisperAxEngine::audioProcessor() const {
    return settings_.audioProcessor;
}

bool WhisperAxEngine::isLoaded() const {
    // This waits too while a model loads or a decode runs, so it can block for as long as that
    // takes.
    std::lock_guard lock(mutex_);
    return context_ != nullptr;
}

Result<std::optional<AxResult>, AxError> WhisperAxEngine::transcribe(const std::vector<float>& samples,
                                                                     const AxDecodingOptions& options,
                                                                     ProgressCallback progress) {
    // Held for the whole decode, progress callbacks included, so a callback must not wait for
    // another thread that needs this engine.
    std::lock_guard lock(mutex_);
    if (!context_) {
        return fail(AxError{QStringLiteral("The model is not loaded")});
    }
    return runWhisper(context_.get(), samples, options, progress, modelFileBytes_);
}

Result<std::optional<AxTranscriptionResult>, QString>
WhisperAxEngine::transcribe(const std::vector<float>& samples, const AxDecodingOptions& options) {
    // The empty callback means no progress reports and therefore no early stop. The lock is taken
    // inside that call.
    auto result = transcribe(samples, options, ProgressCallback{});
    if (!result) {
        return fail(result.error().description);
    }
    // No result is not an error: runWhisper answers so for empty samples, and the caller gets the
    // same empty value.
    if (!result.value()) {
        return std::optional<AxTranscriptionResult>();
    }
    AxTranscriptionResult converted;
    converted.text = result.value()->text;
    // Word timings, tokens and the language are dropped here; callers that need them use the other
    // overload.
    for (const AxSegment& segment : result.value()->segments) {
        converted.segments.push_back({segment.start, segment.end, segment.text});
    }
    return std::optional<AxTranscriptionResult>(std::move(converted));
}
