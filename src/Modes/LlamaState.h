#pragma once

// The local language model at run time: the model last asked for, a published state and the
// context that runs it. One lives for the whole process.
//
// `loadModel` blocks its caller while the file loads (on the context's own thread); `complete`
// blocks its caller for the whole generation and calls its callbacks on the caller's thread, in
// order. Call both off the main thread.

#include "Models/Model.h"
#include "Modes/LlamaContext.h"
#include "Modes/LlamaError.h"

#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

enum class ModelState { initializing, processing };

class LlamaState : public QObject {
    Q_OBJECT

public:
    using UpdateHandler = std::function<void(const QString& answer, const QString& piece)>;
    using CompletionHandler = std::function<void(const QString& answer)>;
    // A monotonic clock in nanoseconds, for the timing line of a completion.
    using Clock = std::function<qint64()>;

    explicit LlamaState(QObject* parent = nullptr, Clock clock = {});
    ~LlamaState() override;

    std::optional<Model> model() const;
    ModelState currentState() const;

    // Loads the model's file. On failure the context held before stays in use. A context made
    // from the same unchanged file with the same parameters is kept instead of loading it again,
    // so that a dictation does not wait for the model it already has.
    Result<void, LlamaError> loadModel(const Model& model);
    Result<void, LlamaError> loadModel(const Model& model, const LlamaContext::Parameters& parameters);

    // Generates the answer to `prompt`. False (and no callback) when no model is loaded.
    bool complete(const QString& prompt, const UpdateHandler& onUpdate, const CompletionHandler& onComplete);

    // White space at both ends removed, then double quotes and apostrophes at both ends.
    static QString cleanResult(const QString& text);

Q_SIGNALS:
    void currentStateChanged(ModelState state);

private:
    // What a context was made from: the file as it was then, and the parameters.
    struct LoadedFile {
        QString path;
        qint64 size = -1;
        QDateTime modified;
        LlamaContext::Parameters parameters;
        bool operator==(const LoadedFile&) const = default;
    };
    static LoadedFile describe(const QString& path, const LlamaContext::Parameters& parameters);
    void setCurrentState(ModelState state);

    Clock clock_;
    mutable std::mutex mutex_;
    std::optional<Model> model_;
    ModelState currentState_ = ModelState::initializing;
    std::shared_ptr<LlamaContext> llamaContext_;
    std::optional<LoadedFile> loadedFile_;
};
