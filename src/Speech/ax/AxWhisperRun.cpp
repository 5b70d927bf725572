/*
 * Runs one whisper.cpp decode and turns what the context then holds into an AxResult. runWhisper
 * maps the options onto whisper.cpp's parameters and hands over two callbacks that share one
 * RunState. During the decode filterLogits masks tokens and reports progress; an answer of false
 * sets the stop flag, which abortRequested passes on to whisper.cpp. Afterwards the segments are
 * read back from the context, with wordsOf grouping tokens into timed words, so nothing else may
 * use the context in between.
 */
#include "Speech/ax/AxWhisperRun.h"

#include "Core/ComputeThreads.h"
#include "Foundation/Logging.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <whisper.h>

namespace {

// Passed to both callbacks as an untyped pointer. It borrows the options and the progress
// callback, so it must stay alive until whisper_full returns. The flag is atomic because
// whisper.cpp may call back on threads of its own.
struct RunState {
    whisper_context* context = nullptr;
    const AxDecodingOptions* options = nullptr;
    const AxTranscribing::ProgressCallback* progress = nullptr;
    std::atomic<bool> stop{false};
};

// Whisper's vocabulary puts the text tokens below the end-of-text token; special and timestamp
// tokens come from there on.
bool isTextToken(whisper_context* context, whisper_token token) {
    return token < whisper_token_eot(context);
}

void filterLogits(whisper_context* context, whisper_state*, const whisper_token_data* tokens, int count,
                  float* logits, void* data) {
    auto* run = static_cast<RunState*>(data);
    if (run->options->suppressTokens) {
        const int vocabulary = whisper_n_vocab(context);
        for (int token : *run->options->suppressTokens) {
            // The ids come from the options, and one outside the vocabulary would write past the
            // logits array.
            if (token >= 0 && token < vocabulary) {
                logits[token] = -std::numeric_limits<float>::infinity();
            }
        }
    }
    // Masking comes before this return, so it applies without a callback too. Once stopped, no
    // further report goes out, even if whisper.cpp takes another step before it aborts.
    if (!*run->progress || run->stop.load()) {
        return;
    }
    AxProgress report;
    double logprobs = 0;
    for (int i = 0; i < count; ++i) {
        report.tokens.push_back(tokens[i].id);
        // The average covers all tokens, special ones included, while the text takes text tokens
        // only.
        logprobs += tokens[i].plog;
        if (isTextToken(context, tokens[i].id)) {
            report.text += QString::fromUtf8(whisper_token_to_str(context, tokens[i].id));
        }
    }
    // With no token yet there is no average, and earlyStopAnswer skips its log-probability test.
    // Two tokens at -0.2 and -0.4 give -0.3.
    if (count > 0) {
        report.avgLogprob = float(logprobs / count);
    }
    const std::optional<bool> answer = (*run->progress)(report);
    if (answer && !*answer) {
        run->stop.store(true);
    }
}

bool abortRequested(void* data) {
    return static_cast<RunState*>(data)->stop.load();
}

std::vector<AxWordTiming> wordsOf(whisper_context* context, int segment) {
    std::vector<AxWordTiming> words;
    const int count = whisper_full_n_tokens(context, segment);
    for (int i = 0; i < count; ++i) {
        const whisper_token_data data = whisper_full_get_token_data(context, segment, i);
        if (!isTextToken(context, data.id)) {
            continue;
        }
        const QString piece = QString::fromUtf8(whisper_token_to_str(context, data.id));
        // A leading space marks a new word, and pieces without one extend the last: " trans",
        // "cribe" and "," become " transcribe,". The first piece opens a word in any case, so
        // words.back() below is valid.
        const bool startsWord = words.empty() || piece.startsWith(u' ');
        if (startsWord) {
            AxWordTiming word;
            // whisper.cpp counts time in hundredths of a second: 150 is 1.5 s.
            word.start = float(data.t0) / 100.0f;
            words.push_back(word);
        }
        AxWordTiming& word = words.back();
        word.word += piece;
        // Added before the probability is set, because a size of 1 marks the first token. A
        // minimum taken with the new word's initial 0 would stay 0.
        word.tokens.push_back(data.id);
        word.end = float(data.t1) / 100.0f;
        // The word's probability is that of its least certain token.
        word.probability = word.tokens.size() == 1 ? data.p : std::min(word.probability, data.p);
    }
    return words;
}

} // namespace

Result<std::optional<AxResult>, AxError>
runWhisper(whisper_context* context, const std::vector<float>& samples, const AxDecodingOptions& options,
           const AxTranscribing::ProgressCallback& progress, qint64 modelFileBytes) {
    if (samples.empty()) {
        return std::optional<AxResult>();
    }
    // whisper_full takes the count as an int, which the cast below would otherwise overflow.
    if (samples.size() > size_t(std::numeric_limits<int>::max())) {
        return fail(AxError{QStringLiteral("Too many samples for one transcription")});
    }
    RunState run;
    run.context = context;
    run.options = &options;
    run.progress = &progress;

    // The parameters keep only raw pointers to this array and to the prompt, so both are locals
    // that outlive the whisper_full call.
    const QByteArray language =
        options.language.isEmpty() ? QByteArrayLiteral("auto") : options.language.toUtf8();
    std::vector<whisper_token> prompt;
    if (options.promptTokens) {
        prompt.insert(prompt.end(), options.promptTokens->begin(), options.promptTokens->end());
    }
    if (options.prefixTokens) {
        prompt.insert(prompt.end(), options.prefixTokens->begin(), options.prefixTokens->end());
    }

    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = ComputeThreads::forModel(modelFileBytes, ComputeThreads::transcriptionBytesPerThread);
    params.print_special = false;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    params.translate = options.translate;
    params.language = language.constData();
    // Seconds to milliseconds: a first clip time of 1.25 gives 1250, and a negative one gives 0.
    params.offset_ms =
        options.clipTimestamps.empty() ? 0 : std::max(0, int(options.clipTimestamps.front() * 1000.0f));
    params.no_timestamps = options.withoutTimestamps;
    params.token_timestamps = true; // word timings come from them
    // The context is reused between calls; this keeps text of an earlier transcription from
    // conditioning this one.
    params.no_context = true;
    params.suppress_blank = options.suppressBlank;
    params.temperature = options.temperature;
    params.temperature_inc =
        options.temperatureFallbackCount > 0 ? options.temperatureIncrementOnFallback : 0.0f;
    if (options.maxInitialTimestamp) {
        params.max_initial_ts = *options.maxInitialTimestamp;
    }
    params.entropy_thold = options.compressionRatioThreshold;
    params.logprob_thold = options.logProbThreshold;
    params.no_speech_thold = options.noSpeechThreshold;
    params.prompt_tokens = prompt.empty() ? nullptr : prompt.data();
    params.prompt_n_tokens = int(prompt.size());
    params.logits_filter_callback = filterLogits;
    params.logits_filter_callback_user_data = &run;
    params.abort_callback = abortRequested;
    params.abort_callback_user_data = &run;

    whisper_reset_timings(context);
    // Stays -1 if whisper_full throws, so an exception takes the same failure path as an error
    // status.
    int status = -1;
    try {
        status = whisper_full(context, params, samples.data(), int(samples.size()));
    } catch (const std::exception& exception) {
        Logging::error({"whisper.cpp failed:", exception.what()});
    }
    // An abort also ends with a non-zero status; the stop flag tells a requested stop from a
    // failure, and the segments finished so far are then returned.
    if (status != 0 && !run.stop.load()) {
        return fail(AxError{QStringLiteral("whisper.cpp could not run the model (%1)").arg(status)});
    }

    AxResult result;
    const int segments = whisper_full_n_segments(context);
    for (int i = 0; i < segments; ++i) {
        AxSegment segment;
        segment.id = i;
        segment.start = float(whisper_full_get_segment_t0(context, i)) / 100.0f;
        segment.end = float(whisper_full_get_segment_t1(context, i)) / 100.0f;
        segment.text = QString::fromUtf8(whisper_full_get_segment_text(context, i));
        for (int t = 0; t < whisper_full_n_tokens(context, i); ++t) {
            segment.tokens.push_back(whisper_full_get_token_id(context, i, t));
        }
        if (options.wordTimestamps) {
            segment.words = wordsOf(context, i);
        }
        result.text += segment.text;
        result.segments.push_back(std::move(segment));
    }
    const int languageId = whisper_full_lang_id(context);
    result.language = languageId >= 0 ? QString::fromLatin1(whisper_lang_str(languageId)) : QString();
    return std::optional<AxResult>(std::move(result));
}
