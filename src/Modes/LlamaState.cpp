/*
 * Keeps one model context ready and runs prompts through it. A load replaces the context only once
 * the new one exists, and a completion holds its own shared reference, so a load during a
 * generation does not destroy the context in use. The mutex is held for short copies and swaps,
 * not while a model loads or an answer is generated.
 */
#include "Modes/LlamaState.h"

#include "Foundation/Logging.h"
#include "Platform/MainQueue.h"

#include <QFileInfo>
#include <QLocale>
#include <chrono>

namespace {

qint64 steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString shortest(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

LlamaState::LlamaState(QObject* parent, Clock clock)
    : QObject(parent), clock_(clock ? std::move(clock) : Clock(steadyNanoseconds)) {}

LlamaState::~LlamaState() = default;

std::optional<Model> LlamaState::model() const {
    std::lock_guard lock(mutex_);
    return model_;
}

ModelState LlamaState::currentState() const {
    std::lock_guard lock(mutex_);
    return currentState_;
}

void LlamaState::setCurrentState(ModelState state) {
    {
        std::lock_guard lock(mutex_);
        // Setting the state it already has returns before the signal, so listeners hear of changes
        // only.
        if (currentState_ == state) {
            return;
        }
        currentState_ = state;
    }
    MainQueue::async(this, [this, state] { Q_EMIT currentStateChanged(state); });
}

LlamaState::LoadedFile LlamaState::describe(const QString& path, const LlamaContext::Parameters& parameters) {
    const QFileInfo info(path);
    // A missing file gets size -1, which keeps it apart from an empty one with size 0.
    return {info.absoluteFilePath(), info.exists() ? info.size() : -1, info.lastModified(), parameters};
}

Result<void, LlamaError> LlamaState::loadModel(const Model& model) {
    return loadModel(model, LlamaContext::Parameters());
}

Result<void, LlamaError> LlamaState::loadModel(const Model& model,
                                               const LlamaContext::Parameters& parameters) {
    const LoadedFile file = describe(model.localURL(), parameters);
    {
        std::lock_guard lock(mutex_);
        // Set before the load, so after a failure model() names the model asked for while an
        // earlier context may still be the one that runs.
        model_ = model;
        if (llamaContext_ && loadedFile_ == file) {
            return {};
        }
    }
    auto created = LlamaContext::createContext(model.localURL(), parameters);
    if (!created) {
        Logging::error(
            {"Could not initialize Llama context, the model file could not be loaded or its context made"});
        return fail(LlamaError::couldNotInitializeContext);
    }
    std::shared_ptr<LlamaContext> previous;
    {
        std::lock_guard lock(mutex_);
        // The old context moves into a variable declared outside the lock. If this was its last
        // reference, it is destroyed after the mutex is released.
        previous = std::exchange(llamaContext_, std::move(created).value());
        loadedFile_ = file;
    }
    return {};
}

bool LlamaState::complete(const QString& prompt, const UpdateHandler& onUpdate,
                          const CompletionHandler& onComplete) {
    std::shared_ptr<LlamaContext> context;
    bool hasModel = false;
    {
        std::lock_guard lock(mutex_);
        context = llamaContext_;
        hasModel = model_.has_value();
    }
    if (!context) {
        logError(QStringLiteral("Llama context not initialized"));
        return false;
    }
    if (!hasModel) {
        logError(QStringLiteral("Language model has not been set on Llama context"));
        return false;
    }
    setCurrentState(ModelState::processing);
    QString answer;
    const qint64 started = clock_();

    context->completionInit(prompt);
    const qint64 heatedUp = clock_();
    const std::int32_t promptEnd = context->n_cur();

    int emptyPieces = 0;
    while (context->n_cur() < context->n_len()) {
        const QString piece = context->completionLoop();
        answer += piece;
        if (onUpdate) {
            // The whole answer so far is cleaned again for each piece, so a quote that ends a
            // partial answer stays hidden until more text follows it.
            onUpdate(cleanResult(answer), piece);
        }
        if (piece.isEmpty()) {
            // Empty pieces are counted over the whole run, not in a row: ten are let through and
            // the eleventh ends the loop.
            if (emptyPieces > 9) {
                break;
            }
            ++emptyPieces;
        }
    }
    if (onComplete) {
        onComplete(cleanResult(answer));
    }
    const double generationSeconds = double(clock_() - heatedUp) / 1e9;
    // The tokens generated, not the budget: a completion can end early at its end of text.
    const std::int32_t generated = context->n_cur() - promptEnd;
    context->clear();
    logInfo(QStringLiteral("Heat up time %1, Tok/s: %2")
                .arg(shortest(double(heatedUp - started) / 1e9),
                     shortest(double(generated) / generationSeconds)));
    return true;
}

QString LlamaState::cleanResult(const QString& text) {
    QString result = text.trimmed();
    qsizetype start = 0;
    qsizetype end = result.size();
    const auto isQuote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
    // The quotes need not match, and spaces inside them stay, since trimming is done already:
    // "'hi'" gives hi, but " hi " keeps both its spaces. A text of quotes alone gives an empty
    // result.
    while (start < end && isQuote(result[start])) {
        ++start;
    }
    while (end > start && isQuote(result[end - 1])) {
        --end;
    }
    return result.mid(start, end - start);
}
