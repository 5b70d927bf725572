#pragma once

// The on-device speech recogniser over whisper.cpp. One context holds one loaded model for its
// whole life. Its calls run one at a time on its own worker thread (callers receive futures and
// wait their turn); the results of the last transcription stay inside whisper.cpp and are read
// with readTranscript. Progress is posted as `activeTranscribeProgressUpdate` from the worker.

#include "Core/SerialExecutor.h"
#include "Foundation/Result.h"
#include "Speech/TranscriptAssembly.h"
#include "Speech/WhisperError.h"

#include <QString>
#include <functional>
#include <future>
#include <memory>
#include <vector>

struct whisper_context;
struct whisper_full_params;

class WhisperContext {
public:
    // Runs the full transcription; whisper_full unless a test replaces it.
    using FullRunner = std::function<int(whisper_context*, const whisper_full_params&, const float*, int)>;

    // Loads the model file at `path` (a plain file-system path) on a thread of its own.
    static std::future<Result<std::shared_ptr<WhisperContext>, WhisperError>>
    loadContext(const QString& path);
    static Result<std::shared_ptr<WhisperContext>, WhisperError> loadContextNow(const QString& path);

    // Takes ownership of `context`; it is freed with the object. `modelFileBytes`, the size of the
    // model's file, decides with the machine's load how many threads a transcription uses.
    explicit WhisperContext(whisper_context* context, FullRunner runner = {}, qint64 modelFileBytes = 0);
    ~WhisperContext();
    WhisperContext(const WhisperContext&) = delete;
    WhisperContext& operator=(const WhisperContext&) = delete;

    // One full transcription of 16 kHz mono samples. After a failure the context holds no
    // results, so readTranscript gives the empty transcript, never an earlier run's text.
    std::future<Result<void, WhisperError>> transcribe(std::vector<float> samples, const QString& prompt,
                                                       const QString& language = QStringLiteral("en"),
                                                       bool translate = false, bool tokenTimestamps = false);

    // The last run's text and segments, one per whisper.cpp segment or, with wordLevel, per word.
    std::future<Transcript> readTranscript(bool wordLevel);

private:
    Result<void, WhisperError> runTranscription(const std::vector<float>& samples, const QString& prompt,
                                                const QString& language, bool translate,
                                                bool tokenTimestamps);
    Transcript collectTranscript(bool wordLevel) const;

    struct ContextDeleter {
        void operator()(whisper_context* context) const;
    };
    std::unique_ptr<whisper_context, ContextDeleter> context_;
    FullRunner runner_;
    qint64 modelFileBytes_ = 0;
    bool hasResults_ = false; // the last run succeeded over some samples
    // Declared last: destroyed first, so queued calls finish while the model is still loaded.
    SerialExecutor executor_;
};
