/*
 * Loads a GGUF model through llama.cpp and generates text from it. `completionInit` evaluates the
 * prompt and leaves logits; each `completionLoop` samples a token from them, evaluates it and so
 * leaves the logits for the next step. Operations on an instance take the actor's lock through
 * `onActor`, while helpers such as `tokenizeNow`, `decode` and `resizeBatch` expect it to be held.
 * The mutex is not recursive, so code under the lock must not call a public operation.
 * `completionInit` does not empty the model's memory; `clear` does that between prompts.
 */
#include "Modes/LlamaContext.h"

#include "Core/ComputeThreads.h"
#include "Foundation/Logging.h"
#include "Models/GgufModelFile.h"
#include "Modes/LlamaLogging.h"
#include "Modes/Utf8Bytes.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <future>
#include <llama.h>

// Each resource stays null or zero until `load` obtains it, so the destructor can clean up after a
// load that stopped halfway.
struct LlamaContext::State {
    llama_model* model = nullptr;
    llama_context* context = nullptr;
    llama_sampler* sampler = nullptr;
    llama_batch batch{};
    std::int32_t batchCapacity = 0;
    bool backendAcquired = false;
    int fixedThreads = 0; // 0: chosen before each completion
    int threads = 0;

    std::vector<Token> tokens_list;
    // Bytes of a character whose rest comes with a later token: if a token ends in C3, the first
    // byte of "é", that byte waits here for A9.
    QByteArray temporary_invalid_cchars;
    // An end position that includes the prompt, not a number of tokens to generate.
    std::int32_t n_len = 64;
    std::int32_t n_cur = 0;
    // Runs on across completions: neither `completionInit` nor `clear` resets it.
    std::int32_t n_decode = 0;

    // The batch entry whose logits the next step samples from.
    std::int32_t logitsIndex = -1;
    // The last evaluation left no logits, or the context is full: generation is over.
    bool generationOver = false;
};

namespace {

// Counts what a reader sees as characters, not UTF-16 units: "e" followed by a combining accent
// counts as one.
qsizetype characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

// Resets only the count; old entries stay until `batchAdd` overwrites them.
void batchClear(llama_batch& batch) {
    batch.n_tokens = 0;
}

// Does not check bounds: the batch must have been sized for the entries beforehand. `logits` asks
// llama.cpp to compute an output for this entry, without which nothing can be sampled from it.
void batchAdd(llama_batch& batch, llama_token token, llama_pos position, llama_seq_id sequence, bool logits) {
    const int index = batch.n_tokens;
    batch.token[index] = token;
    batch.pos[index] = position;
    batch.n_seq_id[index] = 1;
    batch.seq_id[index][0] = sequence;
    batch.logits[index] = logits;
    batch.n_tokens += 1;
}

} // namespace

LlamaContext::LlamaContext() : state_(std::make_unique<State>()) {}

// The context uses the model and both need the backend, so they are released in the reverse order
// of their creation.
LlamaContext::~LlamaContext() {
    onActor([this] {
        State& state = *state_;
        if (state.batchCapacity > 0) {
            llama_batch_free(state.batch);
        }
        if (state.sampler) {
            llama_sampler_free(state.sampler);
        }
        if (state.context) {
            llama_free(state.context);
        }
        if (state.model) {
            llama_model_free(state.model);
        }
        if (state.backendAcquired) {
            releaseLlamaBackend();
        }
    });
}

Result<std::shared_ptr<LlamaContext>, LlamaError> LlamaContext::createContext(const QString& path) {
    return createContext(path, Parameters());
}

Result<std::shared_ptr<LlamaContext>, LlamaError> LlamaContext::createContext(const QString& path,
                                                                              Parameters parameters) {
    // The constructor is private, so std::make_shared cannot be used here.
    std::shared_ptr<LlamaContext> actor(new LlamaContext());
    // The immediate `get` blocks until the load ends, which keeps the captured references valid.
    // After a failure `actor` goes out of scope and its destructor frees what was loaded.
    const bool loaded = std::async(std::launch::async, [&] {
                            return actor->onActor([&] { return actor->load(path, parameters); });
                        }).get();
    if (!loaded) {
        return fail(LlamaError::couldNotInitializeContext);
    }
    return actor;
}

bool LlamaContext::load(const QString& path, const Parameters& parameters) {
    // ggml's own reader stops the whole process on some damaged files.
    if (const auto checked = checkGgufModelFile(path); !checked) {
        logError(QStringLiteral("Not a usable GGUF model: ") + checked.error());
        logError(QStringLiteral("Could not load model at ") + path);
        return false;
    }
    State& state = *state_;
    acquireLlamaBackend();
    state.backendAcquired = true;

    const QByteArray pathBytes = path.toUtf8();
    state.model = llama_model_load_from_file(pathBytes.constData(), llama_model_default_params());
    if (!state.model) {
        logError(QStringLiteral("Could not load model at ") + path);
        return false;
    }
    // A negative number counts as 0, the automatic choice.
    state.fixedThreads = std::max(0, parameters.threads);
    // The automatic choice needs the size of the model, so it can only be made once the model is
    // loaded.
    const int threads = state.fixedThreads > 0
                            ? state.fixedThreads
                            : ComputeThreads::forModel(qint64(llama_model_size(state.model)),
                                                       ComputeThreads::generationBytesPerThread);
    logInfo(QStringLiteral("Using %1 threads").arg(threads));
    state.threads = threads;

    llama_context_params contextParams = llama_context_default_params();
    contextParams.n_ctx = parameters.contextLength;
    contextParams.n_batch = parameters.batchSize;
    contextParams.n_threads = threads;
    contextParams.n_threads_batch = threads;
    state.context = llama_init_from_model(state.model, contextParams);
    if (!state.context) {
        logError(QStringLiteral("Could not load context!"));
        return false;
    }
    // Takes the token with the highest logit, so no random seed is involved.
    state.sampler = llama_sampler_init_greedy();
    resizeBatch(512);
    return true;
}

// Drops the old entries, so the batch must be filled again before the next `decode`.
void LlamaContext::resizeBatch(std::int32_t capacity) {
    State& state = *state_;
    if (state.batchCapacity > 0) {
        llama_batch_free(state.batch);
    }
    state.batchCapacity = std::max<std::int32_t>(1, capacity);
    // The 0 asks for token ids rather than embeddings, the 1 for room for one sequence id per
    // entry, which is what `batchAdd` writes.
    state.batch = llama_batch_init(state.batchCapacity, 0, 1);
    batchClear(state.batch);
}

bool LlamaContext::decode() {
    // llama_decode also has positive results for conditions short of an error, such as no free
    // memory slot; these count as failures too.
    return llama_decode(state_->context, state_->batch) == 0;
}

void LlamaContext::useThreads(int threads) {
    State& state = *state_;
    if (threads == state.threads) {
        return;
    }
    llama_set_n_threads(state.context, threads, threads);
    state.threads = threads;
    logInfo(QStringLiteral("Using %1 threads").arg(threads));
}

void LlamaContext::completionInit(const QString& text) {
    onActor([this, &text] {
        State& state = *state_;
        if (state.fixedThreads == 0) {
            useThreads(ComputeThreads::forModel(qint64(llama_model_size(state.model)),
                                                ComputeThreads::generationBytesPerThread));
        }
        // The allowance is the prompt's character count, but at least 1000. A text of 1500
        // characters and 400 tokens gives `n_len` 1900; one of 200 characters and 50 tokens gives
        // 1050.
        const std::int32_t minimum = std::int32_t(std::max<qsizetype>(1000, characterCount(text)));
        state.tokens_list = tokenizeNow(text.toUtf8(), true);
        state.temporary_invalid_cchars.clear();
        const auto promptTokens = std::int32_t(state.tokens_list.size());
        state.n_len = minimum + promptTokens;
        state.n_cur = 0;
        state.logitsIndex = -1;
        state.generationOver = false;

        const auto contextLength = std::int32_t(llama_n_ctx(state.context));
        // Only logged: generation still starts, and `completionLoop` stops when the context is
        // full.
        if (state.n_len > contextLength) {
            logError(QStringLiteral("error: n_kv_req > n_ctx, the required KV cache size is not big enough"));
        }
        if (promptTokens == 0) {
            state.generationOver = true;
            return;
        }
        // With a logical batch of 2048, a prompt of 3000 tokens is evaluated as positions 0 to
        // 2047 and 2048 to 2999. Only position 2999 asks for logits.
        const auto slice = std::min<std::int32_t>(promptTokens, std::int32_t(llama_n_batch(state.context)));
        resizeBatch(slice);
        for (std::int32_t start = 0; start < promptTokens; start += slice) {
            const std::int32_t end = std::min(promptTokens, start + slice);
            batchClear(state.batch);
            for (std::int32_t index = start; index < end; ++index) {
                batchAdd(state.batch, state.tokens_list[size_t(index)], index, 0, index == promptTokens - 1);
            }
            if (!decode()) {
                logError(QStringLiteral("llama_decode() failed"));
                state.generationOver = true;
                break;
            }
        }
        // Counted within the last slice, not the whole prompt: for 3000 tokens that slice has 952
        // entries, and the index is 951.
        state.logitsIndex = state.generationOver ? -1 : state.batch.n_tokens - 1;
        state.n_cur = promptTokens;
    });
}

// Gives out the bytes of a character that was never completed, decoded lossily. Emptying them
// makes every later step after the end return empty text.
QString LlamaContext::takeHeldText() {
    QByteArray& held = state_->temporary_invalid_cchars;
    const QString text = Utf8Bytes::lossyText(Utf8Bytes::upToFirstNul(held));
    held.clear();
    return text;
}

// Empty text does not prove the end: a token that holds only part of a character gives it too.
QString LlamaContext::completionLoop() {
    return onActor([this] {
        State& state = *state_;
        if (state.generationOver || state.logitsIndex < 0) {
            return takeHeldText();
        }
        const llama_vocab* vocab = llama_model_get_vocab(state.model);
        // Reads the logits of the last `decode`, so it has to come before the batch is evaluated
        // again.
        const llama_token token = llama_sampler_sample(state.sampler, state.context, state.logitsIndex);
        // The end token is never turned into text. The length test is for equality, so `n_len`
        // must not be set below `n_cur`. Neither stop changes the state, so a repeated call
        // samples the same token and stops here again.
        if (llama_vocab_is_eog(vocab, token) || state.n_cur == state.n_len) {
            return takeHeldText();
        }

        QByteArray& held = state.temporary_invalid_cchars;
        held.append(pieceNow(token));
        // Taken before the evaluation, so this token's text is returned even if `decode` fails.
        const QString piece = Utf8Bytes::takeWholeCharacters(held);

        batchClear(state.batch);
        batchAdd(state.batch, token, state.n_cur, 0, true);
        state.n_decode += 1;
        state.n_cur += 1;
        if (!decode()) {
            logError(QStringLiteral("failed to evaluate llama!"));
            state.generationOver = true;
        } else if (state.n_cur >= std::int32_t(llama_n_ctx(state.context))) {
            // Positions run from 0 to n_ctx - 1: with a context of 4096, `n_cur` 4096 means that
            // the last one is used.
            state.generationOver = true;
        }
        // The batch now holds a single entry, so its logits are at index 0.
        state.logitsIndex = state.generationOver ? -1 : 0;
        return piece;
    });
}

void LlamaContext::clear() {
    onActor([this] {
        State& state = *state_;
        state.tokens_list.clear();
        state.temporary_invalid_cchars.clear();
        // The `true` clears the data buffers as well as the bookkeeping of the cells.
        llama_memory_clear(llama_get_memory(state.context), true);
        // Until the next `completionInit`, this index alone makes `completionLoop` return without
        // sampling.
        state.logitsIndex = -1;
        state.generationOver = false;
    });
}

std::vector<LlamaContext::Token> LlamaContext::tokenizeNow(const QByteArray& text, bool addBOS) const {
    const llama_vocab* vocab = llama_model_get_vocab(state_->model);
    // Room for one token per byte, the optional start token and one spare: "abc" with a start
    // token gets 5.
    std::vector<Token> tokens(size_t(text.size()) + (addBOS ? 1 : 0) + 1);
    int32_t count = llama_tokenize(vocab, text.constData(), int32_t(text.size()), tokens.data(),
                                   int32_t(tokens.size()), addBOS, false);
    // A negative count is the size needed, so one retry with exactly that size follows. Should
    // that fail as well, the list comes back empty.
    if (count < 0) {
        tokens.resize(size_t(-count));
        count = llama_tokenize(vocab, text.constData(), int32_t(text.size()), tokens.data(),
                               int32_t(tokens.size()), addBOS, false);
    }
    tokens.resize(size_t(std::max(0, count)));
    return tokens;
}

// The bytes may end in the middle of a character. Eight bytes hold short pieces; a result of -12
// means that 12 are needed and leads to a second call with that size.
QByteArray LlamaContext::pieceNow(Token token) const {
    const llama_vocab* vocab = llama_model_get_vocab(state_->model);
    QByteArray buffer(8, '\0');
    int32_t count = llama_token_to_piece(vocab, token, buffer.data(), int32_t(buffer.size()), 0, false);
    if (count < 0) {
        buffer = QByteArray(-count, '\0');
        count = llama_token_to_piece(vocab, token, buffer.data(), int32_t(buffer.size()), 0, false);
    }
    return buffer.left(std::max(0, count));
}

std::vector<LlamaContext::Token> LlamaContext::tokenize(const QString& text, bool addBOS) {
    return onActor([this, &text, addBOS] { return tokenizeNow(text.toUtf8(), addBOS); });
}

QByteArray LlamaContext::tokenToPiece(Token token) {
    return onActor([this, token] { return pieceNow(token); });
}

QString LlamaContext::modelInfoNow() const {
    QByteArray buffer(256, '\0');
    const int32_t count = llama_model_desc(state_->model, buffer.data(), size_t(buffer.size()));
    // The count is the full length even when the text was cut to fit. The clamp turns 300 into
    // 255, leaving out the terminator, and -1 into 0.
    return QString::fromLatin1(buffer.left(std::clamp(count, 0, 255)));
}

QString LlamaContext::modelInfo() {
    return onActor([this] { return modelInfoNow(); });
}

std::int32_t LlamaContext::tokenCount() {
    // Entries of the current batch, not of the prompt: after a generation step this is 1.
    return onActor([this] { return std::int32_t(state_->batch.n_tokens); });
}

int LlamaContext::threadCount() {
    return onActor([this] { return state_->threads; });
}

std::int32_t LlamaContext::n_len() {
    return onActor([this] { return state_->n_len; });
}
std::int32_t LlamaContext::n_cur() {
    return onActor([this] { return state_->n_cur; });
}
std::int32_t LlamaContext::n_decode() {
    return onActor([this] { return state_->n_decode; });
}
void LlamaContext::setN_len(std::int32_t value) {
    onActor([this, value] { state_->n_len = value; });
}
// Moves the position given to the next token but leaves the model's memory as it is.
void LlamaContext::setN_cur(std::int32_t value) {
    onActor([this, value] { state_->n_cur = value; });
}
void LlamaContext::setN_decode(std::int32_t value) {
    onActor([this, value] { state_->n_decode = value; });
}

// Replaces the batch and clears the model's memory, so a completion in progress is lost. The lock
// is held for the whole run.
QString LlamaContext::bench(int promptTokens, int generatedTokens, int parallel, int repetitions) {
    return onActor([=, this] {
        State& state = *state_;
        llama_memory_t memory = llama_get_memory(state.context);
        // One batch serves both tests. The prompt is not sliced here, so `promptTokens` must fit
        // the context's logical batch.
        resizeBatch(std::max(promptTokens, parallel));
        double promptSum = 0, promptSquares = 0, generationSum = 0, generationSquares = 0;
        for (int repetition = 0; repetition < repetitions; ++repetition) {
            batchClear(state.batch);
            for (int index = 0; index < promptTokens; ++index) {
                batchAdd(state.batch, 0, index, 0, index == promptTokens - 1);
            }
            // Both tests start again at position 0, so the cells of the previous one must be gone
            // first. `false` leaves the data buffers untouched.
            llama_memory_clear(memory, false);
            const int64_t promptStart = ggml_time_us();
            if (!decode()) {
                logError(QStringLiteral("llama_decode() failed during prompt"));
            }
            const int64_t promptEnd = ggml_time_us();

            llama_memory_clear(memory, false);
            const int64_t generationStart = ggml_time_us();
            for (int step = 0; step < generatedTokens; ++step) {
                batchClear(state.batch);
                for (int sequence = 0; sequence < parallel; ++sequence) {
                    batchAdd(state.batch, 0, step, sequence, true);
                }
                if (!decode()) {
                    logError(QStringLiteral("llama_decode() failed during text generation"));
                }
            }
            const int64_t generationEnd = ggml_time_us();
            llama_memory_clear(memory, false);

            const double promptSpeed = promptTokens / (double(promptEnd - promptStart) / 1000000.0);
            // Counts the tokens of all sequences together: 2 sequences of 100 tokens in 4 seconds
            // give 50 t/s.
            const double generationSpeed =
                double(parallel) * generatedTokens / (double(generationEnd - generationStart) / 1000000.0);
            logError(QStringLiteral("pp %1 t/s, tg %2 t/s").arg(promptSpeed).arg(generationSpeed));
            promptSum += promptSpeed;
            promptSquares += promptSpeed * promptSpeed;
            generationSum += generationSpeed;
            generationSquares += generationSpeed * generationSpeed;
        }
        // At least 1, so that zero repetitions give averages of 0 instead of a division by zero.
        const double count = std::max(1, repetitions);
        const auto deviation = [&](double sum, double squares) {
            if (repetitions <= 1) {
                return 0.0;
            }
            const double average = sum / count;
            // Sample standard deviation from the running sums: speeds 10 and 14 have sum 24 and
            // squares 296, so 296 - 144 * 2 = 8 and the result is about 2.83. The lower bound of 0
            // catches a slightly negative value from rounding.
            return std::sqrt(std::max(0.0, squares / (count - 1) - average * average * count / (count - 1)));
        };
        const QString size =
            QString::asprintf("%.2f GiB", double(llama_model_size(state.model)) / 1024.0 / 1024.0 / 1024.0);
        const QString parameters =
            QString::asprintf("%.2f B", double(llama_model_n_params(state.model)) / 1e9);
        // `modelInfo` would wait forever here for the lock this job already holds.
        const QString info = modelInfoNow();
        const auto row = [&](const QString& test, double sum, double squares) {
            return QStringLiteral("| %1 | %2 | %3 | CPU | %4 | %5 ± %6 |\n")
                .arg(info, size, parameters, test, QString::asprintf("%.2f", sum / count),
                     QString::asprintf("%.2f", deviation(sum, squares)));
        };
        return QStringLiteral("| model | size | params | backend | test | t/s |\n| --- | --- | --- | --- | "
                              "--- | --- |\n") +
               row(QStringLiteral("pp %1").arg(promptTokens), promptSum, promptSquares) +
               row(QStringLiteral("tg %1").arg(generatedTokens), generationSum, generationSquares);
    });
}
