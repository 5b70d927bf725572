/*
 * Loads a whisper.cpp model, runs transcriptions on it and turns their results into a transcript.
 * loadContext runs loadContextNow on its own thread, which checks the file before whisper.cpp
 * opens it. Later calls only queue work on the executor, so runTranscription and collectTranscript
 * never overlap and can share the context and hasResults_ without a lock. The results stay inside
 * the context between the two calls, so a read has to be queued after its transcription and before
 * the next one, which replaces them. Standard exceptions from whisper.cpp are caught, logged and
 * returned as a WhisperError.
 */
#include "Speech/WhisperContext.h"

#include "Core/AppEvents.h"
#include "Core/ComputeThreads.h"
#include "Foundation/Logging.h"
#include "Models/WhisperModelFile.h"

#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <mutex>
#include <whisper.h>

namespace {

// whisper.cpp and ggml write their diagnostics through this; lines arrive with their newline.
void forwardWhisperLog(ggml_log_level level, const char* text, void*) {
    if (text == nullptr)
        return;
    QString line = QString::fromUtf8(text);
    while (line.endsWith(u'\n'))
        line.chop(1);
    if (line.isEmpty())
        return;
    // Warnings go out at info level; whisper.cpp's own info lines and any other level drop to
    // debug.
    if (level == GGML_LOG_LEVEL_ERROR)
        Logging::error({"whisper.cpp:", line});
    else if (level == GGML_LOG_LEVEL_WARN)
        Logging::info({"whisper.cpp:", line});
    else
        Logging::debug({"whisper.cpp:", line});
}

// The log callback is global to the process, while loads may run on several threads at once, so it
// is installed exactly once. Both loadContextNow and the constructor call this, which also covers
// a context that was loaded elsewhere.
void routeWhisperLogOnce() {
    static std::once_flag once;
    std::call_once(once, [] { whisper_log_set(forwardWhisperLog, nullptr); });
}

// whisper.cpp computes the percentage from its window position, which can run past the end of
// the audio after the last window; a percentage stays within 0 … 100.
void postProgress(whisper_context*, whisper_state*, int progress, void*) {
    postNotification(AppEvent::activeTranscribeProgressUpdate,
                     QVariant::fromValue(qint32(std::clamp(progress, 0, 100))));
}

int runWhisperFull(whisper_context* context, const whisper_full_params& params, const float* samples,
                   int count) {
    return whisper_full(context, params, samples, count);
}

} // namespace

QString describeWhisperError(WhisperError error) {
    // There is no default case, so the compiler can warn when a new error lacks a text; a value
    // outside the enum gives an empty string.
    switch (error) {
    case WhisperError::couldNotInitializeContext:
        return QStringLiteral("Could not initialize the speech model");
    case WhisperError::transcriptionFailed:
        return QStringLiteral("Could not transcribe the samples");
    }
    return {};
}

void WhisperContext::ContextDeleter::operator()(whisper_context* context) const {
    whisper_free(context);
}

Result<std::shared_ptr<WhisperContext>, WhisperError> WhisperContext::loadContextNow(const QString& path) {
    routeWhisperLogOnce();
    const QByteArray file = path.toUtf8();
    whisper_context* context = nullptr;
    // whisper.cpp would abort the process on some broken files instead of failing the load.
    if (const auto checked = checkWhisperModelFile(path); !checked) {
        Logging::error({QStringLiteral("Not a usable whisper.cpp model: ") + checked.error()});
        Logging::error({"Couldn't load model at " + path});
        return fail(WhisperError::couldNotInitializeContext);
    }
    // An exception is only logged here: context stays null, and the check below turns that into
    // the failure result.
    try {
        context = whisper_init_from_file_with_params(file.constData(), whisper_context_default_params());
    } catch (const std::exception& exception) {
        Logging::error({"whisper.cpp failed:", exception.what()});
    }
    if (context == nullptr) {
        Logging::error({"Couldn't load model at " + path});
        return fail(WhisperError::couldNotInitializeContext);
    }
    // The empty runner makes the constructor fall back to whisper_full.
    return std::make_shared<WhisperContext>(context, FullRunner(), QFileInfo(path).size());
}

// The future comes from std::async, so destroying it before the load is done blocks until the load
// finishes.
std::future<Result<std::shared_ptr<WhisperContext>, WhisperError>>
WhisperContext::loadContext(const QString& path) {
    return std::async(std::launch::async, [path] { return loadContextNow(path); });
}

WhisperContext::WhisperContext(whisper_context* context, FullRunner runner, qint64 modelFileBytes)
    : context_(context), runner_(runner ? std::move(runner) : FullRunner(runWhisperFull)),
      modelFileBytes_(modelFileBytes) {
    routeWhisperLogOnce();
}

WhisperContext::~WhisperContext() = default;

std::future<Result<void, WhisperError>> WhisperContext::transcribe(std::vector<float> samples,
                                                                   const QString& prompt,
                                                                   const QString& language, bool translate,
                                                                   bool tokenTimestamps) {
    // The task may run after the caller has returned, so it owns its samples and its copies of
    // both strings.
    return executor_.submit(
        [this, samples = std::move(samples), prompt, language, translate, tokenTimestamps] {
            return runTranscription(samples, prompt, language, translate, tokenTimestamps);
        });
}

std::future<Transcript> WhisperContext::readTranscript(bool wordLevel) {
    return executor_.submit([this, wordLevel] { return collectTranscript(wordLevel); });
}

Result<void, WhisperError> WhisperContext::runTranscription(const std::vector<float>& samples,
                                                            const QString& prompt, const QString& language,
                                                            bool translate, bool tokenTimestamps) {
    // Cleared before any exit, so an empty, oversized or failed run leaves nothing to read. Empty
    // input still counts as success.
    hasResults_ = false;
    // whisper.cpp keeps the previous audio's spectrogram and would decode it again.
    if (samples.empty())
        return {};
    // whisper_full takes the sample count as an int. The limit of 2147483647 samples is about 37
    // hours at 16 kHz.
    if (samples.size() > size_t(INT_MAX)) {
        logError(QStringLiteral("Failed to run the model"));
        Logging::error({"Too many samples for one transcription:", qulonglong(samples.size())});
        return fail(WhisperError::transcriptionFailed);
    }
    // params keeps raw pointers into these two byte arrays, so they have to live until the runner
    // returns.
    const QByteArray promptText = prompt.toUtf8();
    const QByteArray languageText = language.toUtf8();

    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    // Chosen anew for each run rather than once at load.
    params.n_threads = ComputeThreads::forModel(modelFileBytes_, ComputeThreads::transcriptionBytesPerThread);
    params.initial_prompt = promptText.constData();
    // These four switches keep whisper.cpp from printing to the console; progress leaves through
    // the callback instead.
    params.print_special = false;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    params.translate = translate;
    params.language = languageText.constData();
    params.offset_ms = 0;
    params.token_timestamps = tokenTimestamps;
    // With false, text decoded earlier on this context may serve as a prompt for the decoder.
    params.no_context = false;
    params.single_segment = false;
    params.progress_callback = postProgress;

    whisper_reset_timings(context_.get());
    // Starts as a failure, so a runner that throws ends in the same branch as one that returns a
    // nonzero status.
    int status = -1;
    try {
        status = runner_(context_.get(), params, samples.data(), int(samples.size()));
    } catch (const std::exception& exception) {
        Logging::error({"whisper.cpp failed:", exception.what()});
    }
    if (status != 0) {
        logError(QStringLiteral("Failed to run the model"));
        return fail(WhisperError::transcriptionFailed);
    }
    hasResults_ = true;
    return {};
}

Transcript WhisperContext::collectTranscript(bool wordLevel) const {
    whisper_context* context = context_.get();
    // A failed run may have left part of its own results behind: none of them are read.
    if (!hasResults_)
        return {};
    const int segmentCount = whisper_full_n_segments(context);
    if (!wordLevel) {
        std::vector<WhisperSegmentPiece> segments;
        segments.reserve(size_t(segmentCount));
        // Times are passed on in whisper.cpp's unit of 10 ms: a t0 of 150 is 1.5 seconds.
        for (int i = 0; i < segmentCount; ++i)
            segments.push_back({whisper_full_get_segment_text(context, i),
                                whisper_full_get_segment_t0(context, i),
                                whisper_full_get_segment_t1(context, i)});
        return assembleSegments(segments);
    }
    // Text tokens have ids below end-of-text; that token and the special and timestamp tokens
    // after it have ids from there up, and are flagged for assembleWords rather than dropped here.
    // Token times are meaningful only if the run was made with tokenTimestamps.
    const whisper_token endOfText = whisper_token_eot(context);
    std::vector<std::vector<WhisperTokenPiece>> segments(static_cast<size_t>(segmentCount));
    for (int i = 0; i < segmentCount; ++i) {
        const int tokenCount = whisper_full_n_tokens(context, i);
        for (int j = 0; j < tokenCount; ++j) {
            const whisper_token_data data = whisper_full_get_token_data(context, i, j);
            const char* piece = whisper_token_to_str(context, data.id);
            segments[size_t(i)].push_back({piece ? piece : "", data.t0, data.t1, data.id >= endOfText});
        }
    }
    return assembleWords(segments);
}
