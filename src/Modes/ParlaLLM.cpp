/*
 * Runs a llama.cpp model that turns an input text into a reply delivered in pieces. generateReply
 * cuts the input into chunks, resets the state for each and reads the stream that a producer
 * thread fills. That thread decodes the chunk, then samples, decodes and emits one token at a time
 * until generation ends. Both threads use the same context, sampler, batch and counters, so the
 * producer is joined before the next reset. Sampling needs Inference, which the reader gives up
 * while it waits for a piece.
 */
#include "Modes/ParlaLLM.h"

#include "Foundation/Logging.h"
#include "Modes/Inference.h"
#include "Modes/LlamaLogging.h"
#include "Modes/Utf8Bytes.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>

namespace {

// Appends one token in sequence 0. There is no bounds check: callers must stay within the size
// given to allocateBatch, which reserves one sequence id per token. Logits are computed only for
// entries that ask for them, and only those can be sampled from.
void batchAdd(llama_batch& batch, llama_token token, llama_pos position, bool logits) {
    const int index = batch.n_tokens;
    batch.token[index] = token;
    batch.pos[index] = position;
    batch.n_seq_id[index] = 1;
    batch.seq_id[index][0] = 0;
    batch.logits[index] = logits;
    batch.n_tokens += 1;
}

// The bytes of one token's piece, special tokens not rendered.
QByteArray pieceBytes(const llama_vocab* vocab, llama_token token) {
    QByteArray buffer(16, '\0');
    int32_t count = llama_token_to_piece(vocab, token, buffer.data(), int32_t(buffer.size()), 0, false);
    // A negative count is the size the piece needs, negated: a 20-byte piece returns -20 for the
    // 16-byte buffer, and the second call gets 20 bytes.
    if (count < 0) {
        buffer = QByteArray(-count, '\0');
        count = llama_token_to_piece(vocab, token, buffer.data(), int32_t(buffer.size()), 0, false);
    }
    return buffer.left(std::max(0, count));
}

} // namespace

llama_context_params ParlaLLM::makeContextParameters(llama_model* model, std::int32_t length,
                                                     std::uint32_t seed, int threads) {
    Q_UNUSED(seed) // the seed belongs to the sampler chain in this llama.cpp
    llama_context_params params = llama_context_default_params();
    const std::int32_t trained = llama_model_n_ctx_train(model);
    // The context is never longer than the model was trained for, and never below 1: a request for
    // 8192 on a model trained with 4096 gives 4096. The batch gets the same size so that a whole
    // prompt can be submitted in one decode call.
    const auto size = std::uint32_t(std::max(1, std::min(length, trained)));
    params.n_ctx = size;
    params.n_batch = size;
    // Without an explicit thread count one core is left free: 8 ideal threads give 7, and a single
    // one still gives 1.
    const int count = threads > 0 ? threads : std::max(1, QThread::idealThreadCount() - 1);
    params.n_threads = count;
    params.n_threads_batch = count;
    return params;
}

Result<std::unique_ptr<ParlaLLM>, QString> ParlaLLM::create(Options options) {
    std::unique_ptr<ParlaLLM> runner(new ParlaLLM());
    acquireLlamaBackend();
    // Set before anything can fail, so that the destructor of a half-built runner gives the
    // backend back on the error returns below.
    runner->backendAcquired_ = true;
    runner->path_ = options.path.value_or(QString()).toUtf8();
    // Stored directly: the template's stop sequence is not taken over at construction.
    runner->template_ = options.promptTemplate;
    runner->preprocess_ = options.promptTemplate.preprocess();
    runner->model_ =
        options.model ? options.model
                      : llama_model_load_from_file(runner->path_.constData(), llama_model_default_params());
    if (!runner->model_) {
        const QString message =
            QStringLiteral("Failed to load model from path: ") + options.path.value_or(QString());
        logError(message);
        return fail(message);
    }
    runner->threads_ = options.threads;
    runner->seed_ = options.seed.value_or(QRandomGenerator::system()->generate());
    runner->params_ =
        makeContextParameters(runner->model_, options.maxTokenCount, runner->seed_, runner->threads_);
    // Takes the clamped length, not the requested one, because the batch size and the checks for a
    // full context depend on it.
    runner->maxTokenCount_ = std::int32_t(runner->params_.n_ctx);
    runner->nKeep_ = options.nKeep;
    runner->topK_ = options.topK;
    runner->topP_ = options.topP;
    runner->temp_ = options.temp;
    runner->totalTokenCount_ = llama_vocab_n_tokens(llama_model_get_vocab(runner->model_));
    runner->setStopSequence(options.stopSequence);
    runner->allocateBatch();
    if (!runner->createContext()) {
        const QString message = QStringLiteral("Could not create a context for the model at: ") +
                                options.path.value_or(QString());
        logError(message);
        return fail(message);
    }
    return runner;
}

// The order matters. The producer uses the context, batch and model, so it is cancelled and joined
// before any of them is freed. The context goes before the model it was made from, and the backend
// is released last.
ParlaLLM::~ParlaLLM() {
    if (currentStream_) {
        currentStream_->cancel();
    }
    joinProducer();
    freeContext();
    if (batch_) {
        llama_batch_free(*batch_);
    }
    if (model_) {
        llama_model_free(model_);
    }
    if (backendAcquired_) {
        releaseLlamaBackend();
    }
}

// Builds the context and the sampler chain together. On failure no sampler is made, and loadPrompt
// tries again when it finds no context.
bool ParlaLLM::createContext() {
    context_ = llama_init_from_model(model_, params_);
    if (!context_) {
        return false;
    }
    llama_sampler_chain_params chainParams = llama_sampler_chain_default_params();
    sampler_ = llama_sampler_chain_init(chainParams);
    // The chain runs in the order of these calls: top-k and top-p narrow the candidates, the
    // temperature reshapes what is left, and the last sampler draws the token using the seed. The
    // chain owns its samplers, so freeing it frees them too.
    llama_sampler_chain_add(sampler_, llama_sampler_init_top_k(topK_));
    llama_sampler_chain_add(sampler_, llama_sampler_init_top_p(topP_, 1));
    llama_sampler_chain_add(sampler_, llama_sampler_init_temp(temp_));
    llama_sampler_chain_add(sampler_, llama_sampler_init_dist(seed_));
    return true;
}

void ParlaLLM::freeContext() {
    if (sampler_) {
        llama_sampler_free(sampler_);
        // The pointers are cleared so that a repeated call does nothing and resetState and
        // loadPrompt can tell that there is no context.
        sampler_ = nullptr;
    }
    if (context_) {
        llama_free(context_);
        context_ = nullptr;
    }
}

void ParlaLLM::allocateBatch() {
    if (batch_) {
        llama_batch_free(*batch_);
    }
    batch_ = llama_batch_init(std::max(1, maxTokenCount_), 0, 1);
}

void ParlaLLM::setStopSequence(const std::optional<QString>& text) {
    stopSequence_ = text ? std::optional<QByteArray>(text->toUtf8()) : std::nullopt;
}

std::optional<QString> ParlaLLM::stopSequence() const {
    return stopSequence_ ? std::optional<QString>(QString::fromUtf8(*stopSequence_)) : std::nullopt;
}

void ParlaLLM::setTemplate(std::optional<Template> promptTemplate) {
    template_ = std::move(promptTemplate);
    if (template_) {
        preprocess_ = template_->preprocess();
        setStopSequence(template_->stopSequence());
    } else {
        // Without a template the text passes through unchanged. The function must stay callable,
        // since chunkInput calls it without a check.
        preprocess_ = [](const QString& text) { return text; };
        setStopSequence(std::nullopt);
    }
}

void ParlaLLM::applySettings(const Settings& settings) {
    bool loadDue = false;
    bool rebuildDue = false;
    if (settings.path) {
        path_ = settings.path->toUtf8();
        // A model given in the same settings takes precedence over loading from the path.
        loadDue = settings.model == nullptr;
    }
    if (settings.promptTemplate) {
        setTemplate(*settings.promptTemplate);
    }
    if (settings.model) {
        // Passing the model already in use must not free it. Another one replaces it, and the
        // context made from the old model has to go first. The runner then owns the new model.
        if (settings.model != model_) {
            freeContext();
            llama_model_free(model_);
        }
        model_ = settings.model;
        rebuildDue = true;
    }
    // Comes after the template, whose own stop sequence setTemplate has just stored, so an
    // explicit one wins.
    if (settings.stopSequence) {
        setStopSequence(settings.stopSequence);
    }
    if (settings.seed) {
        seed_ = *settings.seed;
        rebuildDue = true;
    }
    if (settings.topK) {
        topK_ = *settings.topK;
    }
    if (settings.topP) {
        topP_ = *settings.topP;
    }
    if (settings.temp) {
        temp_ = *settings.temp;
    }
    if (settings.maxTokenCount) {
        params_.n_ctx =
            std::uint32_t(std::max(1, std::min(*settings.maxTokenCount, llama_model_n_ctx_train(model_))));
        rebuildDue = true;
    }
    if (settings.nKeep) {
        nKeep_ = *settings.nKeep;
    }
    if (loadDue) {
        // The new model is loaded before the old one is freed, so a failed load leaves the old
        // model and its context in use.
        llama_model* loaded = llama_model_load_from_file(path_.constData(), llama_model_default_params());
        if (loaded) {
            freeContext();
            llama_model_free(model_);
            model_ = loaded;
            totalTokenCount_ = llama_vocab_n_tokens(llama_model_get_vocab(model_));
            rebuildDue = true;
        } else {
            writeToStandardOutput(QStringLiteral("Failed to load new model\n"));
        }
    }
    if (rebuildDue) {
        freeContext();
        // The length is read before the parameters are replaced, then limited again to what the
        // model now in place supports.
        const std::uint32_t length = params_.n_ctx;
        params_ = makeContextParameters(model_, std::int32_t(length), seed_, threads_);
        if (!createContext()) {
            logError(QStringLiteral("Could not create a context for the model"));
        }
        allocateBatch();
    }
    resetState();
}

// Prepares for an unrelated prompt. Besides the model's memory it drops an unfinished character
// and a partly matched stop sequence, which would otherwise leak into the next chunk's answer. It
// replaces the batch, so no producer may be running.
void ParlaLLM::resetState() {
    if (context_) {
        llama_memory_clear(llama_get_memory(context_), true);
    }
    if (sampler_) {
        llama_sampler_reset(sampler_);
    }
    currentCount_ = 0;
    allocateBatch();
    multibyteCharacter_.clear();
    heldBack_.clear();
    matchIndex_ = 0;
}

std::vector<ParlaLLM::Token> ParlaLLM::tokensForText(const QString& text) const {
    const QByteArray bytes = text.toUtf8();
    const llama_vocab* vocab = llama_model_get_vocab(model_);
    // One token per byte plus one for a start token is normally enough; a negative count gives the
    // size needed for the second try. Special tokens are added around the text, but text that
    // merely looks like one is treated as plain text.
    std::vector<Token> tokens(size_t(bytes.size()) + 1);
    int32_t count = llama_tokenize(vocab, bytes.constData(), int32_t(bytes.size()), tokens.data(),
                                   int32_t(tokens.size()), true, false);
    if (count < 0) {
        tokens.resize(size_t(-count));
        count = llama_tokenize(vocab, bytes.constData(), int32_t(bytes.size()), tokens.data(),
                               int32_t(tokens.size()), true, false);
    }
    tokens.resize(size_t(std::max(0, count)));
    return tokens;
}

QString ParlaLLM::textForTokens(const std::vector<Token>& tokens) const {
    const llama_vocab* vocab = llama_model_get_vocab(model_);
    QString text;
    for (const Token token : tokens) {
        const QByteArray bytes = pieceBytes(vocab, token);
        if (Utf8Bytes::isValid(bytes)) {
            text += Utf8Bytes::lossyText(Utf8Bytes::upToFirstNul(bytes));
        }
    }
    return text;
}

QString ParlaLLM::pieceText(Token token) {
    const QByteArray bytes = pieceBytes(llama_model_get_vocab(model_), token);
    if (bytes.isEmpty()) {
        return {};
    }
    if (multibyteCharacter_.isEmpty() && Utf8Bytes::isValid(bytes)) {
        return Utf8Bytes::lossyText(Utf8Bytes::upToFirstNul(bytes));
    }
    // A character can be split across tokens. If the three bytes of "€" arrive as one and then
    // two, the first call returns an empty string and the second returns "€".
    multibyteCharacter_.append(bytes);
    if (Utf8Bytes::isValid(multibyteCharacter_)) {
        return Utf8Bytes::lossyText(std::exchange(multibyteCharacter_, {}));
    }
    return {};
}

bool ParlaLLM::loadPrompt(const QString& prompt) {
    if (prompt.isEmpty()) {
        return false;
    }
    if (!context_ && !createContext()) {
        return false;
    }
    const std::vector<Token> tokens = tokensForText(prompt);
    const auto count = std::int32_t(tokens.size());
    currentCount_ = count;
    // A prompt must leave room for at least one generated token. This check also keeps the loop
    // below inside the batch: with a limit of 2048, at most 2047 tokens are added.
    if (count >= maxTokenCount_) {
        logError(QStringLiteral("Initial prompt must not exceed %1. Current prompt is %2 long.")
                     .arg(maxTokenCount_)
                     .arg(count));
        return false;
    }
    if (count == 0) {
        return false;
    }
    llama_batch& batch = *batch_;
    batch.n_tokens = 0;
    for (std::int32_t index = 0; index < count; ++index) {
        // Only the last prompt token asks for logits, because the first reply token is sampled
        // from there.
        batchAdd(batch, tokens[size_t(index)], index, index == count - 1);
    }
    lastBatchCount_ = batch.n_tokens;
    if (llama_decode(context_, batch) != 0) {
        logError(QStringLiteral("llama_decode failed"));
        return false;
    }
    return true;
}

std::optional<ParlaLLM::Token> ParlaLLM::sampleNextToken() {
    const auto isolated = Inference::shared().enter();
    // The index points at the last entry of the previous batch: after a prompt of 120 tokens it is
    // 119, and after each generated token it is 0.
    const Token token = llama_sampler_sample(sampler_, context_, lastBatchCount_ - 1);
    llama_batch& batch = *batch_;
    batch.n_tokens = 0;
    // The new token goes to position currentCount_, which produce raises only after this call has
    // returned.
    batchAdd(batch, token, currentCount_.value_or(0), true);
    lastBatchCount_ = 1;
    if (llama_decode(context_, batch) != 0) {
        logError(QStringLiteral("llama_decode failed"));
        return std::nullopt;
    }
    return token;
}

bool ParlaLLM::emitPiece(Token token, PieceStream& stream, QString* text) {
    if (llama_vocab_is_eog(llama_model_get_vocab(model_), token)) {
        return false;
    }
    const QString piece = pieceText(token);
    if (text) {
        *text = piece;
    }
    return emitText(piece, stream);
}

// Sends text on while keeping back bytes that may begin the stop sequence; false means the
// sequence is complete. With the stop "END", the piece "xE" sends "x" and holds "E". A following
// "ND" ends the reply without showing "END", while "N!" sends "EN!".
bool ParlaLLM::emitText(const QString& text, PieceStream& stream) {
    if (!stopSequence_) {
        stream.yield(text);
        return true;
    }
    const QByteArray& stop = *stopSequence_;
    const QByteArray bytes = text.toUtf8();
    const QByteArray before = heldBack_;
    bool matching = matchIndex_ > 0;
    QByteArray unmatched;
    for (const char byte : Utf8Bytes::upToFirstNul(bytes)) {
        if (matchIndex_ < stop.size() && byte == stop[matchIndex_]) {
            ++matchIndex_;
            heldBack_.append(byte);
            matching = true;
            if (matchIndex_ == stop.size()) {
                matchIndex_ = 0;
                heldBack_.clear();
                if (!unmatched.isEmpty()) {
                    stream.yield(QString::fromUtf8(unmatched));
                }
                return false;
            }
        } else if (matching) {
            matchIndex_ = 0;
            heldBack_.clear();
            // Uses the bytes held before this piece, not heldBack_, which by now may also contain
            // bytes of this piece and would send them twice.
            stream.yield(QString::fromUtf8(before) + text);
            return true;
        } else {
            unmatched.append(byte);
        }
    }
    if (!unmatched.isEmpty()) {
        stream.yield(matching ? QString::fromUtf8(unmatched) : text);
    }
    return true;
}

void ParlaLLM::joinProducer() {
    if (producer_.joinable()) {
        producer_.join();
    }
}

std::shared_ptr<PieceStream> ParlaLLM::generationStream(const QString& prompt) {
    // Assigning to a thread that is still joinable would terminate the program. This waits for the
    // earlier generation to end and does not cancel it.
    joinProducer();
    auto stream = std::make_shared<PieceStream>();
    currentStream_ = stream;
    producer_ = std::thread([this, prompt, stream] { produce(prompt, stream); });
    return stream;
}

void ParlaLLM::produce(const QString& prompt, const std::shared_ptr<PieceStream>& stream) {
    if (!loadPrompt(prompt)) {
        // The stream is finished on this path too; a reader waiting in next() relies on it to
        // learn that nothing more will come.
        stream->finish();
        return;
    }
    int emptyCount = 0;
    while (!stream->isCancelled()) {
        // Reached when the swap below could not free any room, for example when nKeep_ is one less
        // than the limit and half of the single remaining token rounds down to 0.
        if (currentCount_.value_or(0) >= maxTokenCount_) {
            break;
        }
        const std::optional<Token> token = sampleNextToken();
        if (!token) {
            break;
        }
        QString text;
        const bool goOn = emitPiece(*token, *stream, &text);
        // Ten empty pieces in a row take the count from 0 to 10, and the token after them is the
        // last one emitted.
        if (!goOn || emptyCount >= 10) {
            break;
        }
        emptyCount = text.isEmpty() ? emptyCount + 1 : std::min(emptyCount - 1, 0);
        currentCount_ = currentCount_.value_or(0) + 1;
        if (*currentCount_ >= maxTokenCount_) {
            const std::int32_t past = *currentCount_;
            const std::int32_t left = past - nKeep_;
            const std::int32_t discard = left / 2;
            logInfo(
                QStringLiteral("context full, swapping: past = %1, nLeft = %2, maxTokens = %3, nKeep = %4, "
                               "nDiscard = %5\n")
                    .arg(past)
                    .arg(left)
                    .arg(maxTokenCount_)
                    .arg(nKeep_)
                    .arg(discard));
            llama_memory_t memory = llama_get_memory(context_);
            // Drops the older half of what follows the first nKeep_ tokens and moves the rest down
            // to close the gap. With 2048 tokens and nKeep_ 256, discard is 896: positions 256 to
            // 1151 are removed, 1152 to 2047 move to 256 to 1151, and the count becomes 1152.
            llama_memory_seq_rm(memory, 0, nKeep_, nKeep_ + discard);
            llama_memory_seq_add(memory, 0, nKeep_ + discard, past, -discard);
            currentCount_ = past - discard;
        }
    }
    stream->finish();
}

std::vector<QString> ParlaLLM::chunkInput(const QString& input) {
    // A quarter of the context is left for the reply: with 2048 tokens, a chunk grows while its
    // preprocessed text stays below 1536.
    const auto limit = std::int64_t(0.75 * double(maxTokenCount_));
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = input.split(whiteSpace, Qt::SkipEmptyParts);
    QString current;
    std::vector<QString> chunks;
    for (const QString& word : words) {
        const QString candidate = current.isEmpty() ? word : current + u' ' + word;
        if (std::int64_t(tokensForText(preprocess_(candidate)).size()) < limit) {
            current = candidate;
            continue;
        }
        chunks.push_back(preprocess_(current));
        std::vector<Token> tokens = tokensForText(current);
        if (std::int64_t(tokens.size()) > nKeep_) {
            // The next chunk starts with the last nKeep_ tokens of this one, so neighbouring
            // chunks overlap and some context carries over.
            tokens.erase(tokens.begin(), tokens.end() - nKeep_);
        }
        current = textForTokens(tokens) + u' ' + word;
    }
    if (!current.isEmpty()) {
        chunks.push_back(preprocess_(current));
    }
    return chunks;
}

// Answers the chunks one after another. onPiece receives the answer to the current chunk so far
// and the new piece; onFinish receives all answers joined without a separator, or an empty string
// when the input has no words. Both handlers run while Inference is held.
void ParlaLLM::generateReply(const QString& input, const PieceHandler& onPiece,
                             const FinishHandler& onFinish) {
    auto isolated = Inference::shared().enter();
    const std::vector<QString> chunks = chunkInput(input);
    QString total;
    for (const QString& chunk : chunks) {
        resetState();
        QString answer;
        const std::shared_ptr<PieceStream> stream = generationStream(chunk);
        while (true) {
            // Waiting for a piece releases the actor, so the producer can sample on it.
            isolated.unlock();
            const std::optional<QString> piece = stream->next();
            isolated.lock();
            if (!piece) {
                break;
            }
            answer += *piece;
            if (onPiece) {
                onPiece(answer, *piece);
            }
        }
        // The end of the stream can be seen just before the thread has exited, and the next
        // resetState replaces the batch that thread uses.
        joinProducer();
        total += answer;
    }
    if (onFinish) {
        onFinish(total);
    }
}
