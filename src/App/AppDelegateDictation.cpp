// Dictation control: the shortcut handlers, the toggle with its mode choice and model
// preparation, the start chain with the context capture, cancel and continue, the completion
// callback, and file transcription requests.

#include "App/AppDelegate.h"
#include "App/AppWindows.h"
#include "App/DictationCompletion.h"
#include "App/KeyboardManager.h"
#include "App/PushToTalkHold.h"
#include "App/WhisperState.h"
#include "Audio/Recorder.h"
#include "Context/AxManager.h"
#include "Context/ClipboardManager.h"
#include "Context/ClipboardText.h"
#include "Core/Alerts.h"
#include "Core/AppEvents.h"
#include "Core/AppSwitches.h"
#include "Core/Logging.h"
#include "Core/MainThreadCall.h"
#include "Core/TimeUtilities.h"
#include "Models/ModelManager.h"
#include "Modes/LlamaState.h"
#include "Modes/ModeManager.h"

#include <QFileInfo>
#include <QUrl>

namespace {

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
    return runTask([this] {
        const RecordingState atPress = stateOf(*this);
        if (atPress == RecordingState::initializing) {
            return;
        }
        if (atPress == RecordingState::ready || atPress == RecordingState::complete) {
            modeManager_->activateModeForFrontmostApplication();
        }
        if (!loadVoiceModelIfNeeded()) {
            return;
        }
        switch (atPress) {
        case RecordingState::initializing:
        case RecordingState::processing:
        case RecordingState::printing:
            return;
        case RecordingState::ready:
        case RecordingState::complete:
            callOnMainThread(this, [] { postNotification(AppEvent::recordingStarted); });
            Logging::debug({"Starting recording..."});
            startRecording();
            Logging::debug({"Recording started"});
            if (AppSwitches::recordingViewEnabled.read()) {
                Logging::debug({"Present recording view: Toggle recording ready/complete"});
                showRecordingView(false);
            }
            return;
        case RecordingState::recording:
            onMain([this] {
                if (!AppSwitches::recordingViewEnabled.read()) {
                    keyboardManager_->disableCancelRecordingShortcut();
                }
                keyboardManager_->disableActionSubmitShortcut();
            });
            whisperState_->stopRecording();
            return;
        }
    });
}

bool AppDelegate::loadVoiceModelIfNeeded() {
    if (whisperState_->isActiveModelLoaded()) {
        return true;
    }
    const Model model = modeManager_->getVoiceModel();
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
    if (AppSwitches::recordingViewEnabled.read()) {
        Logging::debug({"Present recording view: Model load"});
        showRecordingView(false);
    }
    if (!whisperState_->loadModel()) {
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

void AppDelegate::resetContext() {
    applicationState_.setActiveSelectionContent(QString());
    applicationState_.setActiveClipboardContent(QString());
}

void AppDelegate::startRecording() {
    resetContext();
    loadLanguageModelIfNeeded();
    const Mode mode = modeManager_->activeMode();
    if (mode.contextFromSelection) {
        if (const auto selected = axManager_->getSelectedText()) {
            applicationState_.setActiveSelectionContent(*selected);
            // Only the length: selected text never goes to the log.
            Logging::debug({"Found seected text: ", QStringLiteral("%1 characters").arg(selected->size())});
        }
    }
    if (mode.contextFromClipboard) {
        applicationState_.setActiveClipboardContent(callOnMainThread(this, [this] {
                                                        return clipboardManager_->recentClipboardText(3);
                                                    }).value_or(QString()));
    }
    const auto started = whisperState_->startRecording();
    if (started) {
        onMain([this] {
            keyboardManager_->enableCancelRecordingShortcut();
            keyboardManager_->enableChangeModeShortcut();
        });
    } else {
        showErrorAlert(QStringLiteral("Could not start recording"), started.error().errorDescription());
    }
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
        if (state == RecordingState::recording && whisperState_->isLongRecording() &&
            applicationState_.displayState() != ApplicationState::DisplayState::cancelRecording) {
            applicationState_.setDisplayState(ApplicationState::DisplayState::cancelRecording);
            keyboardManager_->enableActionSubmitShortcut();
            return;
        }
        keyboardManager_->disableCancelRecordingShortcut();
        keyboardManager_->disableActionSubmitShortcut();
        applicationState_.setDisplayState(std::nullopt);
        hideRecordingView();
        if (state == RecordingState::complete) {
            whisperState_->updateState(RecordingState::ready);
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

void AppDelegate::onRecordingComplete() {
    completion_->onRecordingComplete();
}

void AppDelegate::onRecordingError() {
    completion_->onRecordingError();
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
