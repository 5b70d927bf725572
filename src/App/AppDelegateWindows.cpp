// The windows the delegate opens (through the views' AppWindows), the accessibility trust
// check, the mode switcher with its navigation shortcuts, and the folder move the settings offer.

#include "App/AppDelegate.h"
#include "App/AppFolderRelocation.h"
#include "App/AppWindows.h"
#include "App/KeyboardManager.h"
#include "App/WhisperState.h"
#include "Context/ContextServices.h"
#include "Core/AppEvents.h"
#include "Foundation/Logging.h"
#include "History/HistoryManager.h"

// The recordings are loaded again on every call, even when no windows are installed.
void AppDelegate::openHistoryWindow() {
    MainQueue::async(this, [this] {
        if (windows_) {
            windows_->openHistoryWindow();
        }
        historyManager_->loadRecordings();
    });
}

void AppDelegate::historyWindowClosed() {
    Logging::debug({"History window close"});
    postNotification(AppEvent::historyWindowClosed);
}

void AppDelegate::windowWillClose(const QString& windowName) {
    Logging::debug({"Closing window", windowName});
}

void AppDelegate::openSettingsWindow() {
    MainQueue::async(this, [this] {
        if (windows_) {
            windows_->openSettingsWindow();
        }
        postNotification(AppEvent::settingsPresented);
    });
}

void AppDelegate::showModelDownloadWindow(const Model& model) {
    // The model is captured by value, because the queued task can run after the caller's reference
    // has gone.
    MainQueue::async(this, [this, model] {
        if (windows_) {
            windows_->showModelDownloadWindow(model);
        } else {
            logInfo(QStringLiteral("No windows: the download of ") + model.id +
                    QStringLiteral(" is not offered"));
        }
    });
}

// Counts every state except `ready` and `complete` as running, so `initializing`, `processing` and
// `printing` block a folder move just as `recording` does. Without a whisper state nothing can be
// running.
bool AppDelegate::isDictationRunning() const {
    if (!whisperState_) {
        return false;
    }
    const RecordingState state = whisperState_->currentState();
    return state != RecordingState::ready && state != RecordingState::complete;
}

// The dictation check is handed over as a function, so relocateAppFolder asks for the state itself
// just before moving. The four managers are dereferenced here and must exist by then.
Result<void, QString> AppDelegate::moveAppFolder(const QString& toPath) {
    return relocateAppFolder(toPath, {[this] { return isDictationRunning(); }, *settingsManager_,
                                      *modeManager_, *historyManager_, *modelManager_});
}

bool AppDelegate::isAccessibilityTrusted() const {
    const auto backend = sharedAxBackend();
    return backend && backend->isProcessTrusted();
}

// The keys are updated inside the same queued task, after the window is shown, because
// updateRecordingWindowKeys asks the window whether it is visible.
void AppDelegate::showRecordingView(bool showChangeMode) {
    MainQueue::async(this, [this, showChangeMode] {
        if (windows_) {
            windows_->showRecordingWindow(showChangeMode);
        }
        updateRecordingWindowKeys();
    });
}

void AppDelegate::hideRecordingView() {
    MainQueue::async(this, [this] {
        // With no window created yet this is false, and no mode change notification is posted.
        if (windows_ && windows_->hideRecordingWindow()) {
            showModeChange(false);
        }
        updateRecordingWindowKeys();
    });
}

void AppDelegate::showModeChange(bool shown) {
    postNotification(AppEvent::modeChangeShow, QVariant(shown));
}

// A payload that is not a bool counts as hidden. The flag is stored first, since
// updateRecordingWindowKeys and releaseDictationKeys both read it.
void AppDelegate::modeChangeShowChange(const QVariant& object) {
    applicationState_.setModeChangeShown(object.typeId() == QMetaType::Bool && object.toBool());
    if (applicationState_.isModeChangeShown()) {
        keyboardManager_->enableNavigationShortcuts();
    } else {
        keyboardManager_->disableNavigationShortcuts();
    }
    updateRecordingWindowKeys();
}

void AppDelegate::updateRecordingWindowKeys() {
    if (!whisperState_) {
        return;
    }
    const bool shown = windows_ && windows_->isRecordingWindowShown();
    const RecordingState state = whisperState_->currentState();
    // A visible window keeps the cancel shortcut on in every state. With the window hidden, the
    // keys are released only at `ready` or `complete`; during `recording`, for example, neither
    // branch runs and they stay as they were.
    if (shown) {
        keyboardManager_->enableCancelRecordingShortcut();
    } else if (state == RecordingState::ready || state == RecordingState::complete) {
        releaseDictationKeys();
    }
    // The ready hint: the window at `ready` with neither the switcher nor the confirmation.
    const bool hintShown = shown && state == RecordingState::ready &&
                           !applicationState_.isModeChangeShown() && !applicationState_.displayState();
    // With the switcher open at `ready`, for example, the cancel shortcut is on but the settings
    // shortcut is off.
    if (hintShown) {
        keyboardManager_->enableOpenSettingsShortcut();
    } else {
        keyboardManager_->disableOpenSettingsShortcut();
    }
}

// While the switcher is open both shortcuts are kept. Closing it runs modeChangeShowChange, which
// clears the flag and updates the keys again, so they can be released then.
void AppDelegate::releaseDictationKeys() {
    if (applicationState_.isModeChangeShown()) {
        return; // Esc closes the mode switcher
    }
    keyboardManager_->disableCancelRecordingShortcut();
    keyboardManager_->disableActionSubmitShortcut();
}

void AppDelegate::applicationShouldHandleReopen() {
    Logging::info({"Started again: showing the settings"});
    openSettingsWindow();
}

void AppDelegate::showOnboardingWindow() {
    MainQueue::async(this, [this] {
        if (windows_) {
            windows_->showOnboardingWindow();
        } else {
            logInfo(QStringLiteral("No windows: onboarding is not shown"));
        }
    });
}
