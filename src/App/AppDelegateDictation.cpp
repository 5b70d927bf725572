// Dictation control: the shortcut handlers, the toggle with its mode choice and model
// preparation, the start chain with the context capture, cancel and continue, the completion
// callback, and file transcription requests.

#include "App/AppDelegate.h"
#include "App/AppWindows.h"
#include "App/DictationCompletion.h"
#include "App/KeyboardManager.h"
#include "App/PushToTalkHold.h"
#include "App/WhisperState.h"
#include "Audio/AudioFileConversion.h"
#include "Audio/Recorder.h"
#include "Context/AxManager.h"
#include "Context/ClipboardManager.h"
#include "Context/ClipboardText.h"
#include "Core/Alerts.h"
#include "Core/AppEvents.h"
#include "Core/AppSwitches.h"
#include "Core/MainThreadCall.h"
#include "Core/TimeUtilities.h"
#include "Foundation/Logging.h"
#include "Models/ModelManager.h"
#include "Modes/LlamaState.h"
#include "Modes/ModeManager.h"

#include <QFileInfo>
#include <QUrl>

namespace {

// How long a start that must load a model waits for the frontmost application's mode first.
constexpr std::chrono::milliseconds frontmostChoiceWait{1000};

RecordingState stateOf(AppDelegate& delegate) {
    WhisperState* state = delegate.whisperState();
    if (!state) {
        return RecordingState::initializing;
    }
    return callOnMainThread(state, [state] { return state->currentState(); })
        .value_or(RecordingState::initializing);
}

} // namespace

void AppDelegate::toggleKeyDown() {
    applicationState_.setRecordingStartedAt(toggleHold_ ? toggleHold_->pressedAt() : currentTimeMillis());
    Logging::debug({"Toggle recording keydown handler"});
    toggleRecording();
}

void AppDelegate::toggleKeyUp() {
    // The hold decides (push-to-talk on, at least 200 ms since the press).
    Logging::debug({"Toggle recording keydown handler"});
    toggleRecording();
}

void AppDelegate::cancelKeyDown() {
    if (applicationState_.isModeChangeShown()) {
        showModeChange(false);
        clearDisplayState();
    } else if (applicationState_.displayState() == ApplicationState::DisplayState::cancelRecording) {
        continueRecording();
    } else {
        cancelRecording();
    }
}

void AppDelegate::changeModeKeyDown() {
    Logging::debug({"Present recording view: Change mode"});
    showRecordingView(true);
    showModeChange(true);
    keyboardManager_->enableCancelRecordingShortcut();
}

std::shared_future<void> AppDelegate::toggleRecording() {
    if (!whisperState_) {
        std::promise<void> done;
        done.set_value();
        return done.get_future().share();
    }
    return runTask([this] { runToggle(); });
}

void AppDelegate::runToggle() {
    if (deferUntilStarted(AfterStart::stop)) {
        Logging::debug({"The dictation is still starting; it stops as soon as it records"});
        return;
    }
    switch (stateOf(*this)) {
    case RecordingState::initializing:
        return;
    case RecordingState::ready:
    case RecordingState::complete:
        startDictation();
        return;
    case RecordingState::recording:
        stopDictation();
        return;
    case RecordingState::processing:
    case RecordingState::printing:
        (void)loadVoiceModelIfNeeded();
        return;
    }
}

bool AppDelegate::deferUntilStarted(AfterStart action) {
    std::lock_guard lock(startMutex_);
    if (!starting_) {
        return false;
    }
    // A cancel stays a cancel, whatever is pressed after it.
    if (afterStart_ != AfterStart::cancel) {
        afterStart_ = action;
    }
    return true;
}

AppDelegate::AfterStart AppDelegate::endStart() {
    std::lock_guard lock(startMutex_);
    starting_ = false;
    return std::exchange(afterStart_, AfterStart::nothing);
}

void AppDelegate::startDictation() {
    {
        std::lock_guard lock(startMutex_);
        if (starting_) {
            // Two presses read `ready` at once: the second one is the stop.
            afterStart_ = afterStart_ == AfterStart::cancel ? afterStart_ : AfterStart::stop;
            return;
        }
        starting_ = true;
        afterStart_ = AfterStart::nothing;
    }
    onMain([this] { completion_->beginDictation(); });
    // The frontmost application and a browser's address are read beside the start, never before
    // it: a slow browser must not cost the first words. A mode it chooses once the recording runs
    // takes the recording over.
    const std::shared_future<void> frontmost = runTask([this] {
        // The mode it turns on is chosen as in the tray menu, so that the menu, its header and the
        // recording window all follow.
        if (const std::optional<Mode> mode = modeManager_->modeForFrontmostApplication()) {
            callOnMainThread(this, [this, &mode] { selectMode(*mode); });
        }
        continueRecordingInActiveMode();
    });
    if (!whisperState_->isActiveModelLoaded()) {
        // The model about to load should be the chosen mode's; a slow desktop holds it up only briefly.
        frontmost.wait_for(frontmostChoiceWait);
    }
    const bool started = loadVoiceModelIfNeeded() && beginRecording();
    const AfterStart then = endStart();
    if (!started) {
        return;
    }
    switch (then) {
    case AfterStart::cancel:
        hideRecordingView();
        whisperState_->cancelRecording();
        return;
    case AfterStart::stop:
        // A stop that came while it started is carried out in the mode the application chose.
        frontmost.wait_for(frontmostChoiceWait);
        continueRecordingInActiveMode();
        stopDictation();
        return;
    case AfterStart::nothing:
        // A mode chosen (by the application, or by the user) while it started.
        continueRecordingInActiveMode();
        return;
    }
}

bool AppDelegate::beginRecording() {
    callOnMainThread(this, [] { postNotification(AppEvent::recordingStarted); });
    Logging::debug({"Starting recording..."});
    if (!startRecording()) {
        hideRecordingView();
        return false;
    }
    Logging::debug({"Recording started"});
    if (AppSwitches::recordingViewEnabled.read()) {
        Logging::debug({"Present recording view: Toggle recording ready/complete"});
        showRecordingView(false);
    }
    return true;
}

void AppDelegate::stopDictation() {
    onMain([this] {
        if (!AppSwitches::recordingViewEnabled.read()) {
            keyboardManager_->disableCancelRecordingShortcut();
        }
        keyboardManager_->disableActionSubmitShortcut();
    });
    whisperState_->stopRecording();
}

bool AppDelegate::loadVoiceModelIfNeeded() {
    return prepareVoiceModel(false);
}

// While recording the state stays `recording` and no window is shown for the load.
bool AppDelegate::prepareVoiceModel(bool whileRecording) {
    if (whisperState_->isActiveModelLoaded()) {
        return true;
    }
    const Model model = whisperState_->voiceModelToLoad();
    if (!model.isCloud()) {
        // The manager's refreshed marks arrive later through the main queue, so a file that has
        // just appeared is looked at directly too (downloads only ever rename complete files there).
        const bool downloaded =
            callOnMainThread(this, [this, model] { return modelManager_->isModelDownloaded(model); })
                .value_or(false) ||
            QFileInfo(model.localURL()).isFile();
        if (!downloaded) {
            showModelDownloadWindow(model);
            return false;
        }
    }
    if (!whileRecording && AppSwitches::recordingViewEnabled.read()) {
        Logging::debug({"Present recording view: Model load"});
        showRecordingView(false);
    }
    const auto loaded = whileRecording ? whisperState_->prepareActiveModel() : whisperState_->loadModel();
    if (!loaded) {
        showErrorAlert(QStringLiteral("Could not load selected model"),
                       QStringLiteral("Try switching models, restarting parlavinetto and quitting resource "
                                      "intensive applications."));
        return false;
    }
    return true;
}

void AppDelegate::loadLanguageModelIfNeeded() {
    const Mode mode = modeManager_->activeMode();
    if (!mode.languageModelEnabled) {
        return;
    }
    if (const auto active = modeManager_->activeLanguageModel(); active && active->isCloud()) {
        return;
    }
    const auto model = modelManager_->getLanguageModel(mode.languageModelID);
    if (!model) {
        showErrorAlert(QStringLiteral("Could not load Language model"),
                       appDelegateErrorDescription(AppDelegateError::loadModelFailed));
        return;
    }
    // A failure is logged by the state; the completion then delivers the transcript and says why.
    (void)llamaState_->loadModel(*model);
}

void AppDelegate::waitForLanguageModel() {
    std::shared_future<void> load;
    {
        std::lock_guard lock(languageModelMutex_);
        load = languageModelLoad_;
    }
    if (load.valid()) {
        load.wait();
    }
}

void AppDelegate::resetContext() {
    applicationState_.setActiveSelectionContent(QString());
    applicationState_.setActiveClipboardContent(QString());
}

bool AppDelegate::startRecording() {
    resetContext();
    const Mode mode = modeManager_->activeMode();
    {
        std::lock_guard lock(modeSwitchMutex_);
        recordingModeKey_ = mode.key;
    }
    const auto started = whisperState_->startRecording();
    if (!started) {
        showErrorAlert(QStringLiteral("Could not start recording"), started.error().errorDescription());
        return false;
    }
    onMain([this] {
        keyboardManager_->enableCancelRecordingShortcut();
        keyboardManager_->enableChangeModeShortcut();
    });
    // Needed only after the stop: it loads while the user speaks.
    {
        std::lock_guard lock(languageModelMutex_);
        languageModelLoad_ = runTask([this] { loadLanguageModelIfNeeded(); });
    }
    captureStartContext(mode);
    return true;
}

void AppDelegate::captureStartContext(const Mode& mode) {
    if (mode.contextFromSelection) {
        if (const auto selected = axManager_->getSelectedText()) {
            applicationState_.setActiveSelectionContent(*selected);
            // Only the length: selected text never goes to the log.
            Logging::debug({"Found seected text: ", QStringLiteral("%1 characters").arg(selected->size())});
        }
    }
    if (mode.contextFromClipboard) {
        applicationState_.setActiveClipboardContent(callOnMainThread(this, [this] {
                                                        return clipboardManager_->recentClipboardText(
                                                            ClipboardManager::dictationCopyWindowSeconds);
                                                    }).value_or(QString()));
    }
}

// The recording goes on in the active mode when that is no longer the mode it started in: the
// new mode's speech model is made ready beside the capture and its live text starts. A mode whose
// model cannot be used gives way to the one the recording runs in.
void AppDelegate::continueRecordingInActiveMode() {
    std::lock_guard lock(modeSwitchMutex_);
    if (stateOf(*this) != RecordingState::recording) {
        return;
    }
    const Mode mode = modeManager_->activeMode();
    if (mode.key == recordingModeKey_) {
        return;
    }
    if (!prepareVoiceModel(true)) {
        logInfo(QStringLiteral("The recording goes on in its mode: the speech model of ") + mode.name +
                QStringLiteral(" is not ready"));
        // Back to the mode the recording runs in; a recording the delegate did not start has none,
        // and going back to no mode would only ask for this change again.
        const QString kept = recordingModeKey_;
        if (!kept.isEmpty()) {
            callOnMainThread(this, [this, kept] { modeManager_->setActiveMode(kept, true); });
        }
        return;
    }
    recordingModeKey_ = mode.key;
    logInfo(QStringLiteral("The recording goes on in mode ") + mode.name);
    whisperState_->switchLiveToActiveMode();
    std::lock_guard languageModel(languageModelMutex_);
    languageModelLoad_ = runTask([this] { loadLanguageModelIfNeeded(); });
}

void AppDelegate::clipboardChanged(const QString& text) {
    if (!whisperState_ || whisperState_->currentState() != RecordingState::recording) {
        return;
    }
    if (modeManager_->activeMode().contextFromClipboard) {
        applicationState_.setActiveClipboardContent(text);
    }
}

void AppDelegate::cancelRecording() {
    if (!whisperState_) {
        return;
    }
    MainQueue::async(this, [this] {
        const RecordingState state = whisperState_->currentState();
        const bool starting = deferUntilStarted(AfterStart::cancel);
        if (!starting && state == RecordingState::recording && whisperState_->isLongRecording() &&
            applicationState_.displayState() != ApplicationState::DisplayState::cancelRecording) {
            applicationState_.setDisplayState(ApplicationState::DisplayState::cancelRecording);
            keyboardManager_->enableActionSubmitShortcut();
            return;
        }
        keyboardManager_->disableCancelRecordingShortcut();
        keyboardManager_->disableActionSubmitShortcut();
        applicationState_.setDisplayState(std::nullopt);
        hideRecordingView();
        if (starting) {
            return; // the start cancels as soon as it records
        }
        switch (state) {
        case RecordingState::complete:
            whisperState_->updateState(RecordingState::ready);
            break;
        case RecordingState::initializing:
        case RecordingState::processing:
        case RecordingState::printing:
            // The transcription goes on into the history; its text is not pasted.
            completion_->cancelDictation();
            break;
        case RecordingState::ready:
        case RecordingState::recording:
            break;
        }
        MainQueue::async(this, [this] {
            if (whisperState_->currentState() == RecordingState::recording) {
                whisperState_->cancelRecording();
            }
        });
    });
}

void AppDelegate::continueRecording() {
    clearDisplayState();
    onMain([this] { keyboardManager_->disableActionSubmitShortcut(); });
}

// While the delegate ends, the whisper state serves the main queue until its tasks are done: a
// completion queued by them arrives after the completion handler is gone, and is dropped.
void AppDelegate::onRecordingComplete() {
    if (completion_) {
        completion_->onRecordingComplete();
    }
}

void AppDelegate::onRecordingError() {
    if (completion_) {
        completion_->onRecordingError();
    }
}

void AppDelegate::startTranscribeFromFile(const QVariant& object) {
    const QUrl url = object.toUrl();
    if (object.isValid() && url.isLocalFile()) {
        transcribeFromFile(url.toLocalFile());
        return;
    }
    showOpenPanel([this](const QString& path) { transcribeFromFile(path); });
}

void AppDelegate::showOpenPanel(std::function<void(const QString&)> onSelect) {
    if (windows_) {
        windows_->showOpenPanel(std::move(onSelect));
    } else {
        logInfo(QStringLiteral("No windows: the file panel is not shown"));
    }
}

std::shared_future<void> AppDelegate::transcribeFromFile(const QString& path) {
    return runTask([this, path] {
        if (!whisperState_) {
            return;
        }
        // Refused before anything shows or loads: the audio library decides what it can read.
        if (const auto readable = checkAudioFile(path); !readable) {
            refuseAudioFile(path, readable.error());
            return;
        }
        // A dictation still being transcribed or rewritten owns the result, the recording's
        // metadata and the completion; a file taken now would take them over.
        if (const RecordingState state = stateOf(*this);
            state == RecordingState::processing || state == RecordingState::printing) {
            logError(QStringLiteral("A dictation is still being finished; the file is not transcribed: ") +
                     path);
            showErrorAlert(
                QStringLiteral("Could not transcribe file"),
                QStringLiteral("Wait until the dictation in progress has finished, then try again."));
            return;
        }
        onMain([this] { completion_->beginDictation(); });
        if (AppSwitches::recordingViewEnabled.read()) {
            onMain([this] { keyboardManager_->enableCancelRecordingShortcut(); });
            Logging::debug({"Present recording view: Transcribe from file"});
            showRecordingView(false);
        }
        if (!loadVoiceModelIfNeeded()) {
            return;
        }
        loadLanguageModelIfNeeded();
        whisperState_->transcribeFile(path);
    });
}
