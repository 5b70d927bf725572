#pragma once

// One language model on the device through llama.cpp: a model, an inference context and a token
// batch. It evaluates a prompt, then generates greedily one token per `completionLoop`, handing
// back pieces that are always whole UTF-8 characters.
//
// The context is an actor: its operations run one at a time, in the order they were called; a
// caller waits for its turn (call it off the main thread). An operation runs on the calling
// thread while it holds the actor's lock, so a generation step costs no thread hand-over;
// the model file is loaded on a thread of its own.
//
// A prompt is evaluated in slices no larger than the logical batch. Generation ends at the
// end-of-sequence token, at `n_len`, when the context is full, or after a failed evaluation (which
// leaves no logits to sample from); from then on every step returns the empty text.

#include "Foundation/Result.h"
#include "Modes/LlamaError.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct llama_model;
struct llama_context;
struct llama_sampler;
struct llama_batch;

class LlamaContext {
public:
    using Token = std::int32_t;

    struct Parameters {
        std::uint32_t contextLength = 4096;
        std::uint32_t batchSize = 2048;
        // 0: chosen for the model and the machine's load (Core/ComputeThreads.h) at the load and
        // again before each completion.
        int threads = 0;
        bool operator==(const Parameters&) const = default;
    };

    // Loads on a thread of its own and returns once the context is ready (or failed).
    static Result<std::shared_ptr<LlamaContext>, LlamaError> createContext(const QString& path);
    static Result<std::shared_ptr<LlamaContext>, LlamaError> createContext(const QString& path,
                                                                           Parameters parameters);
    ~LlamaContext();
    LlamaContext(const LlamaContext&) = delete;
    LlamaContext& operator=(const LlamaContext&) = delete;

    void completionInit(const QString& text);
    QString completionLoop();
    void clear();
    std::vector<Token> tokenize(const QString& text, bool addBOS);
    QByteArray tokenToPiece(Token token);
    QString modelInfo();
    std::int32_t tokenCount();
    // The threads the last load or completion chose.
    int threadCount();
    // A Markdown table of prompt and generation speed. Parallel sequences beyond the first are
    // not available in this context (it holds one sequence).
    QString bench(int promptTokens, int generatedTokens, int parallel, int repetitions);

    std::int32_t n_len();
    std::int32_t n_cur();
    std::int32_t n_decode();
    void setN_len(std::int32_t value);
    void setN_cur(std::int32_t value);
    void setN_decode(std::int32_t value);

private:
    struct State;
    LlamaContext();

    template <typename F> auto onActor(F job) {
        std::lock_guard lock(actor_);
        return job();
    }

    bool load(const QString& path, const Parameters& parameters);
    void resizeBatch(std::int32_t capacity);
    bool decode();
    void useThreads(int threads);
    QString takeHeldText();
    std::vector<Token> tokenizeNow(const QByteArray& text, bool addBOS) const;
    QByteArray pieceNow(Token token) const;
    QString modelInfoNow() const;

    std::mutex actor_;
    std::unique_ptr<State> state_;
};
