/*
 * Ends a dictation by pasting the transcript as it stands or after a language model has rewritten
 * it. onRecordingComplete() chooses the way; rewrite() builds the prompt on a pool thread, then
 * either posts a cloud request to the main thread or runs the local model in place and posts its
 * outcome back. Each rewrite has a Run of its own, shared with its callbacks, so that a cancel
 * still reaches an answer that comes late. The ways out differ in what they tell WhisperState:
 * `complete` with or without a text, or `ready` when nothing came of it.
 */
#include "App/DictationCompletion.h"

#include "App/WhisperState.h"
#include "Context/ClipboardText.h"
#include "Core/Alerts.h"
#include "Core/AppEvents.h"
#include "Core/AppSwitches.h"
#include "Foundation/Logging.h"
#include "Models/ModelManager.h"
#include "Modes/CloudState.h"
#include "Modes/LlamaState.h"
#include "Modes/ModeManager.h"
#include "Platform/MainQueue.h"

#include <QPointer>
#include <atomic>

// One rewrite: whether `printing` was already set for it, and whether it was cancelled.
struct DictationCompletion::Run {
    std::atomic<bool> printingShown = false;
    // Set on the main thread by cancelDictation() while a generation started on the worker may be
    // testing it, hence atomic.
    std::atomic<bool> cancelled = false;
};

namespace {

// Blanks count as nothing: " \n" is empty here, " a " is not.
bool isEmptyText(const QString& text) {
    return text.trimmed().isEmpty();
}

} // namespace

DictationCompletion::DictationCompletion(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    // With one thread, a second local rewrite waits in the queue instead of running beside the
    // first.
    pool_.setMaxThreadCount(1);
}

DictationCompletion::~DictationCompletion() {
    // The worker's lambda uses this object and its services, so it has to return before they go.
    pool_.waitForDone();
}

void DictationCompletion::waitForBackgroundWork() {
    pool_.waitForDone();
}

// The previous run is let go without being changed: if it was cancelled, its callbacks still hold
// it and see the flag, so its late answer is not pasted into the new dictation.
void DictationCompletion::beginDictation() {
    cancelled_ = false;
    currentRun_.reset();
}

// Both marks are needed: `cancelled_` stops a dictation that has not reached onRecordingComplete()
// yet, the run's flag stops one that is already being rewritten.
void DictationCompletion::cancelDictation() {
    cancelled_ = true;
    if (currentRun_) {
        currentRun_->cancelled = true;
    }
}

void DictationCompletion::onRecordingComplete() {
    postNotification(AppEvent::recordingComplete);
    if (cancelled_) {
        logInfo(QStringLiteral("The dictation was cancelled; nothing is pasted"));
        endWithoutDelivery();
        return;
    }
    const Mode mode = services_.modeManager.activeMode();
    const QString transcript = services_.whisperState.resultText();
    // An empty transcript still goes to the model when the mode uses the clipboard and there is
    // text on it. The clipboard is read here only in that case, because || stops at a transcript
    // that has text.
    const bool useLanguageModel =
        mode.languageModelEnabled &&
        (!transcript.isEmpty() || (mode.contextFromClipboard && !readClipboardText().isEmpty()));
    if (!useLanguageModel) {
        finishWithoutLanguageModel(transcript);
        return;
    }
    const std::optional<Model> model = services_.modelManager.getLanguageModel(mode.languageModelID);
    if (!model) {
        finishWithoutLanguageModel(transcript);
        return;
    }
    rewrite(mode, *model, transcript);
}

void DictationCompletion::finishWithoutLanguageModel(const QString& text) {
    if (isEmptyText(text)) {
        // A recognition that failed has said why; the dictation ends without reporting success.
        if (services_.whisperState.recognitionFailed()) {
            logInfo(QStringLiteral("Nothing was transcribed; nothing is pasted"));
            endWithoutDelivery();
        } else {
            finishWithoutText();
        }
        return;
    }
    logInfo(QStringLiteral("Updating state to complete"));
    // The result text is not set here, since `text` was read from resultText() in the first place.
    services_.whisperState.updateState(RecordingState::complete);
    logInfo(QStringLiteral("Pasting"));
    services_.whisperState.deliverText(text);
    hideRecordingViewIfWanted();
}

void DictationCompletion::rewrite(const Mode& mode, const Model& model, const QString& transcript) {
    // Read on the main thread before the worker starts. The lambda below copies the mode, the
    // model and the texts, because the references point at the caller's locals, which are gone by
    // the time it runs.
    const CapturedContext context =
        services_.capturedContext ? services_.capturedContext() : CapturedContext{};
    auto run = std::make_shared<Run>();
    currentRun_ = run;
    pool_.start(
        [this, mode, model, transcript, context, run] {
            // Both kinds of model get this prompt. The cloud client takes the examples and the
            // transcript beside it; for the local model buildPrompt() joins them into one text.
            const QString contextPrompt =
                services_.modeManager
                    .buildContextPrompt(mode.prompt, transcript, context.clipboard, context.selection,
                                        services_.whisperState.windowNames())
                    .text();
            if (model.isCloud()) {
                // The cloud client lives on the main thread.
                MainQueue::async(this, [this, mode, transcript, contextPrompt, run] {
                    // The request can end after this object: a quit aborts it once the dictation
                    // is gone.
                    const QPointer<DictationCompletion> self(this);
                    // The callbacks are, in order, for a partial answer, the final answer and a
                    // failure. They call members through `this`; `self` only tells whether the
                    // object still exists and has to be tested first.
                    const bool started = services_.cloudState.process(
                        contextPrompt, mode.promptExamples, transcript,
                        [this, self, run](const QString& answer, const QString&) {
                            if (self) {
                                showPartial(run, ModeManager::extractResponseContent(answer));
                            }
                        },
                        [this, self, contextPrompt, transcript, run](const QString& answer) {
                            if (!self) {
                                return;
                            }
                            if (run->cancelled) {
                                endWithoutDelivery();
                                return;
                            }
                            const QString extracted = ModeManager::extractResponseContent(answer);
                            // The test is on what the extraction left, not on the raw answer.
                            if (extracted.trimmed().isEmpty()) {
                                logError(QStringLiteral("The language model gave an empty answer"));
                                deliverTranscriptInstead(transcript);
                                return;
                            }
                            finishWithAnswer(extracted, contextPrompt, true);
                        },
                        [this, self, transcript, run](const QString&) {
                            if (!self) {
                                return;
                            }
                            if (run->cancelled) {
                                endWithoutDelivery();
                                return;
                            }
                            deliverTranscriptInstead(transcript);
                        });
                    if (!started) {
                        logError(QStringLiteral("No cloud language model is active"));
                        deliverTranscriptInstead(transcript);
                    }
                });
                // The worker is done once the request is posted, so waitForDone() does not wait
                // for a cloud answer.
                return;
            }
            const QString localPrompt =
                services_.modeManager
                    .buildPrompt(mode, PromptText(contextPrompt), mode.promptExamples, transcript)
                    .text();
            if (services_.waitForLanguageModel) {
                services_.waitForLanguageModel();
            }
            std::optional<QString> finalAnswer;
            // `finalAnswer` is a local captured by reference, so it relies on complete() calling
            // back before it returns, not later.
            const bool ran = services_.llamaState.complete(
                localPrompt, [this, run](const QString& answer, const QString&) { showPartial(run, answer); },
                [&finalAnswer](const QString& answer) { finalAnswer = answer; });
            MainQueue::async(this, [this, ran, finalAnswer, contextPrompt, transcript, run] {
                // The cancel is tested first, so a dictation the user gave up raises no alert even
                // when the model could not be loaded.
                if (run->cancelled) {
                    endWithoutDelivery();
                } else if (!ran) {
                    showErrorAlert(QStringLiteral("Could not load Language model"),
                                   QStringLiteral("The transcript was delivered as it is."));
                    deliverTranscriptInstead(transcript);
                } else if (!finalAnswer || finalAnswer->trimmed().isEmpty()) {
                    logError(QStringLiteral("The language model gave an empty answer"));
                    deliverTranscriptInstead(transcript);
                } else {
                    finishWithAnswer(*finalAnswer, contextPrompt, false);
                }
            });
        },
        QThread::HighPriority);
}

void DictationCompletion::showPartial(const std::shared_ptr<Run>& run, const QString& answer) {
    if (run->cancelled) {
        return;
    }
    services_.whisperState.setResultText(answer);
    // exchange() gives the old value: the first partial answer gets false and switches to
    // `printing`, later ones get true and change only the text.
    if (!run->printingShown.exchange(true)) {
        services_.whisperState.updateState(RecordingState::printing);
    }
}

void DictationCompletion::finishWithAnswer(const QString& answer, const QString& contextPrompt,
                                           bool extractedFirst) {
    WhisperState& state = services_.whisperState;
    // The flag changes only the order of two calls: a cloud answer (true) is put in place before
    // `complete` is set, a local one (false) after it.
    if (extractedFirst) {
        state.setResultText(answer);
        state.updateState(RecordingState::complete);
    } else {
        state.updateState(RecordingState::complete);
        state.setResultText(answer);
    }
    // The paste comes before the metadata, so writing the file does not hold it up.
    state.deliverText(answer);
    state.updateMetadata(answer, contextPrompt);
    state.writeMetadataFile();
    hideRecordingViewIfWanted();
}

// The fallback of every rewrite that failed. The transcript can be empty here, because clipboard
// text alone may have started the rewrite; then there is nothing to fall back on.
void DictationCompletion::deliverTranscriptInstead(const QString& transcript) {
    if (isEmptyText(transcript)) {
        endWithoutDelivery();
        return;
    }
    WhisperState& state = services_.whisperState;
    state.setResultText(transcript);
    state.updateState(RecordingState::complete);
    state.deliverText(transcript);
    hideRecordingViewIfWanted();
}

// Nothing was heard: the dictation completes without a text, which the recording window tells,
// and nothing empty is pasted.
void DictationCompletion::finishWithoutText() {
    logInfo(QStringLiteral("Nothing was heard; nothing is pasted"));
    currentRun_.reset();
    WhisperState& state = services_.whisperState;
    // A transcript of blanks also ends here, so the result text is emptied before `complete` is
    // set.
    state.setResultText(QString());
    state.updateState(RecordingState::complete);
    hideRecordingViewIfWanted();
}

// The dictation ends without a result: no paste, no typing, the clipboard as it was, and neither
// the completion image nor its sound.
void DictationCompletion::endWithoutDelivery() {
    currentRun_.reset();
    services_.whisperState.updateState(RecordingState::ready);
    // Closes the window whatever the user's switch says, unlike hideRecordingViewIfWanted().
    if (services_.hideRecordingView) {
        services_.hideRecordingView();
    }
}

void DictationCompletion::hideRecordingViewIfWanted() {
    if (AppSwitches::closeRecordingViewEnabled.read() && services_.hideRecordingView) {
        services_.hideRecordingView();
    }
}

void DictationCompletion::onRecordingError() {
    // The services may be left unset, and calling an empty std::function throws, so each is tested
    // before its call.
    if (services_.setStatusIcon) {
        services_.setStatusIcon(QStringLiteral("Icon"));
    }
    if (services_.hideRecordingView) {
        services_.hideRecordingView();
    }
    QString message = QStringLiteral("Turn on Error logging in the Settings panel and try again.");
    if (const QString address = supportEmailAddress.read(); !address.isEmpty()) {
        message += QStringLiteral("\n\nIf the problem persists, write to %1 for more help.").arg(address);
    }
    showErrorAlert(QStringLiteral("Could not start recording"), message);
}
