/*
 * Stands in for speech services so that tests can script answers and inspect the requests. Each
 * double stores its calls under its own mutex and hands out copies, so a test thread can look
 * while a worker thread is calling. Where an answer can be held back, the caller waits on a
 * condition variable that frees the mutex meanwhile, and the test ends the wait by clearing the
 * flag and notifying.
 */
#pragma once

// Doubles of the cloud speech clients and of the CoreML-style engine: each records what it was
// asked and answers with a scripted result or error (the pre-recorded one also holds its answer
// back when told to).

#include "Speech/AxEngine.h"
#include "Speech/CloudSpeechClients.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

class FakePrerecordedSpeechClient final : public PrerecordedSpeechClient {
public:
    struct Call {
        std::vector<float> samples;
        QString language;
        bool diarize = false;
        std::optional<QString> model;
        QStringList keywords;
        QString apiKey;
    };

    // Without an argument the client succeeds with a default-constructed Transcript. The answer is
    // fixed for the lifetime of the double and is given to every call.
    explicit FakePrerecordedSpeechClient(Result<Transcript, QString> answer = Transcript{})
        : answer_(std::move(answer)) {}

    Result<Transcript, QString> transcribeAudioSamplesDeepgram(const std::vector<float>& samples,
                                                               const QString& language, bool diarize,
                                                               const std::optional<QString>& model,
                                                               const QStringList& keywords,
                                                               const QString& apiKey) override {
        std::unique_lock lock(mutex_);
        // Recorded before the wait, so a test can see through calls() that a request has arrived
        // while its answer is still held.
        calls_.push_back({samples, language, diarize, model, keywords, apiKey});
        // The wait unlocks the mutex while it sleeps; otherwise release() and calls() would block
        // behind a held request. The predicate lets an unheld request pass at once and sends a
        // spurious wake-up back to sleep.
        released_.wait(lock, [this] { return !held_; });
        return answer_;
    }

    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    // While held, a request waits for its answer (as an unanswered service does) until released.
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            // The flag changes under the mutex so that a request cannot check it, miss the change
            // and then sleep through the notification. The inner scope ends the lock first, so
            // woken threads do not run straight into it.
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    Result<Transcript, QString> answer_;
    std::vector<Call> calls_;
};

// Has no hold: a call is recorded and answered in one locked step.
class FakeUploadSpeechClient final : public UploadSpeechClient {
public:
    struct Call {
        std::vector<float> samples;
        QString language;
        bool diarize = false;
        QString apiKey;
        QStringList vocabulary;
    };

    explicit FakeUploadSpeechClient(Result<Transcript, QString> answer = Transcript{})
        : answer_(std::move(answer)) {}

    Result<Transcript, QString> transcribeAudioSamplesOpenAI(const std::vector<float>& samples,
                                                             const QString& language, bool diarize,
                                                             const QString& apiKey,
                                                             const QStringList& vocabulary) override {
        std::lock_guard lock(mutex_);
        calls_.push_back({samples, language, diarize, apiKey, vocabulary});
        return answer_;
    }

    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    Result<Transcript, QString> answer_;
    std::vector<Call> calls_;
};

// Counts the model lifecycle calls and plays back scripted transcriptions. The prewarm and unload
// holds are separate flags that share one condition variable, so each waiter checks its own flag
// after a wake-up.
class FakeAxEngine final : public AxEngine {
public:
    enum class Step { prewarm, load };

    // One step can fail at a time, and it keeps failing until this is called again; an empty value
    // makes both steps succeed. Since a held prewarm reads the setting only after its release, it
    // can still be changed during the hold.
    void failAt(std::optional<Step> step) {
        std::lock_guard lock(mutex_);
        failAt_ = step;
    }
    // Answers of transcribe, in order; the last one repeats.
    void answerWith(std::vector<Result<std::optional<AxTranscriptionResult>, QString>> answers) {
        // Replaces whatever is left of the earlier script instead of adding to it.
        std::lock_guard lock(mutex_);
        answers_ = std::move(answers);
    }

    // While held, prewarming waits (as a slow model load would) until released.
    void holdPrewarm(bool held) {
        {
            std::lock_guard lock(mutex_);
            held_ = held;
        }
        released_.notify_all();
    }

    Result<void, QString> prewarmModels() override {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return !held_; });
        // Counted after the hold and before the failure check: a waiting prewarm does not show in
        // prewarmCount() yet, but a failed one does.
        ++prewarmCount_;
        if (failAt_ == Step::prewarm) {
            return fail(QStringLiteral("prewarm failed"));
        }
        return {};
    }
    Result<void, QString> loadModels() override {
        std::lock_guard lock(mutex_);
        ++loadCount_;
        if (failAt_ == Step::load) {
            return fail(QStringLiteral("load failed"));
        }
        return {};
    }
    // While held, unloading waits (as a slow release of the model would) until released.
    void holdUnload(bool held) {
        {
            std::lock_guard lock(mutex_);
            unloadHeld_ = held;
        }
        released_.notify_all();
    }
    void unloadModels() override {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return !unloadHeld_; });
        // Reached only once the hold is over, so unloadCount() tells finished unloads, not started
        // ones.
        ++unloadCount_;
    }
    std::shared_ptr<AxAudioProcessing> audioProcessor() const override { return nullptr; }
    Result<std::optional<AxTranscriptionResult>, QString>
    transcribe(const std::vector<float>& samples, const AxDecodingOptions& options) override {
        std::lock_guard lock(mutex_);
        transcribed_.push_back(samples);
        options_.push_back(options);
        // With no script the call succeeds but carries no transcription result, which differs from
        // an error.
        if (answers_.empty()) {
            return std::optional<AxTranscriptionResult>();
        }
        // Copied, not referenced, because the erase below would destroy the element.
        const auto answer = answers_.front();
        // The last answer is never removed. With the answers A and B, three calls get A, B and B.
        if (answers_.size() > 1) {
            answers_.erase(answers_.begin());
        }
        return answer;
    }

    int prewarmCount() const {
        std::lock_guard lock(mutex_);
        return prewarmCount_;
    }
    int loadCount() const {
        std::lock_guard lock(mutex_);
        return loadCount_;
    }
    int unloadCount() const {
        std::lock_guard lock(mutex_);
        return unloadCount_;
    }
    std::vector<std::vector<float>> transcribed() const {
        std::lock_guard lock(mutex_);
        return transcribed_;
    }
    std::vector<AxDecodingOptions> options() const {
        std::lock_guard lock(mutex_);
        return options_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    bool unloadHeld_ = false;
    // Empty means no failure: an empty optional compares unequal to both steps.
    std::optional<Step> failAt_;
    std::vector<Result<std::optional<AxTranscriptionResult>, QString>> answers_;
    int prewarmCount_ = 0;
    int loadCount_ = 0;
    int unloadCount_ = 0;
    std::vector<std::vector<float>> transcribed_;
    std::vector<AxDecodingOptions> options_;
};
