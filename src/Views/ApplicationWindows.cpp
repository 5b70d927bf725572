/*
 * Creates the application's windows on first request and brings them forward on later ones. The
 * recording, history and settings windows are held by owning pointers, while the download,
 * onboarding and file windows are tracked by pointers that become null once the window is deleted.
 * User actions flow back to the delegate through callbacks given at creation, and an event filter
 * on the history, settings and onboarding windows reports their closing to it.
 */
#include "Views/ApplicationWindows.h"

#include "App/AppDelegate.h"
#include "App/KeyboardManager.h"
#include "Audio/AudioFileHelpers.h"
#include "Context/AXEnablerService.h"
#include "Foundation/Logging.h"
#include "History/HistoryManager.h"
#include "Models/ModelManager.h"
#include "Platform/StatusItem.h"
#include "Platform/WindowPlacement.h"
#include "Views/History/HistoryWindow.h"
#include "Views/ModelLibrary/ModelDownloadWindow.h"
#include "Views/Onboarding/AccessibilitySetup.h"
#include "Views/Onboarding/OnboardingWindow.h"
#include "Views/Recording/RecordingWindow.h"
#include "Views/Settings/SettingsWindow.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QScreen>

ApplicationWindows::ApplicationWindows(AppDelegate& delegate, DesktopActions desktop)
    : delegate_(delegate), desktop_(std::move(desktop)) {}

// The tracked windows are created without a parent, so they must be deleted here. One that was
// already closed and deleted reads as null, and deleting null does nothing.
ApplicationWindows::~ApplicationWindows() {
    for (const QPointer<ModelDownloadWindow>& window : std::as_const(downloadWindows_)) {
        delete window.data();
    }
    delete openPanel_.data();
    delete onboardingWindow_.data();
}

// Showing alone may leave an already visible window behind others, so it is also raised and asked
// to take the focus.
void ApplicationWindows::bringForward(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

void ApplicationWindows::showRecordingWindow(bool showChangeMode) {
    // The context below dereferences this state, so no window can be built before it exists.
    if (!delegate_.whisperState()) {
        return;
    }
    if (!recordingWindow_) {
        recordingWindow_ = std::make_unique<RecordingWindow>(
            RecordingViewContext{delegate_.recorder(), *delegate_.whisperState(), delegate_.keyboardManager(),
                                 delegate_.modeManager(), delegate_.applicationState(), delegate_.axManager(),
                                 [this] {
                                     Logging::debug({"Toggle recording recording view"});
                                     delegate_.toggleRecording();
                                 },
                                 [this] { delegate_.cancelRecording(); }, showChangeMode, desktop_});
    }
    recordingWindow_->present();
    // Comes after present, because the placement works from the shown window's screen and frame.
    keepOnboardingInView();
}

// Requires an existing recording window, which its caller has just ensured.
void ApplicationWindows::keepOnboardingInView() {
    // The first dictation happens with the onboarding open: its page must stay in view beside the
    // recording window, which stays above it.
    if (!onboardingWindow_ || !onboardingWindow_->isVisible() || !recordingWindow_->screen()) {
        return;
    }
    const QRect area = recordingWindow_->screen()->availableGeometry();
    const QRect recording = recordingWindow_->frameGeometry();
    // Frame rectangles are used because move() also positions the frame, title bar included.
    const QRect onboarding = onboardingWindow_->frameGeometry();
    constexpr int gap = 12;
    // Moving both windows apart is tried first; failing that, only the recording window moves
    // clear of the onboarding. When neither fits, both stay where they are.
    if (const auto corners = WindowPlacement::apart(recording, onboarding, area, gap)) {
        recordingWindow_->move(corners->first);
        onboardingWindow_->move(corners->second);
    } else if (const auto corner = WindowPlacement::clearOf(recording, onboarding, area, gap)) {
        recordingWindow_->move(*corner);
    }
}

// The result says whether a window exists, not whether it was visible. Hiding keeps the object, so
// the next show reuses it.
bool ApplicationWindows::hideRecordingWindow() {
    if (!recordingWindow_) {
        return false;
    }
    recordingWindow_->hide();
    return true;
}

bool ApplicationWindows::isRecordingWindowShown() const {
    return recordingWindow_ && recordingWindow_->isVisible();
}

void ApplicationWindows::openHistoryWindow() {
    if (!historyWindow_) {
        historyWindow_ = std::make_unique<HistoryWindow>(delegate_.historyManager());
        // Lets eventFilter see the close and tell the delegate.
        historyWindow_->installEventFilter(this);
    }
    historyWindow_->present();
}

void ApplicationWindows::openSettingsWindow() {
    if (!settingsWindow_) {
        // The callbacks capture this object, which owns the window and therefore has to outlive
        // it.
        settingsWindow_ = std::make_unique<SettingsWindow>(
            SettingsContext{delegate_.audioManager(), delegate_.keyboardManager(), delegate_.modeManager(),
                            delegate_.settingsManager(), delegate_.modelManager(), delegate_.historyManager(),
                            delegate_.updaterManager(), delegate_.launchOnLogin(),
                            [this](const QString& toPath) { return delegate_.moveAppFolder(toPath); },
                            [this] { delegate_.openHistoryWindow(); }, desktop_,
                            &AXEnablerService::isDesktopAccessibilityOn, &AccessibilitySetup::run,
                            [this](const Model& model) { showModelDownloadWindow(model); }});
        settingsWindow_->installEventFilter(this);
    }
    settingsWindow_->present();
}

void ApplicationWindows::showModelDownloadWindow(const Model& model) {
    // One window per model: pressing the shortcut again brings the same window forward.
    QPointer<ModelDownloadWindow>& window = downloadWindows_[model.id];
    if (!window) {
        window = new ModelDownloadWindow(delegate_.modelManager(), model);
        // Closing deletes the window, which empties its map entry, so the next request for that
        // model builds a new one.
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Remembers the window requested last, whether new or reused.
    downloadWindow_ = window.data();
    bringForward(window);
}

void ApplicationWindows::showOnboardingWindow() {
    if (!onboardingWindow_) {
        // A copy is captured so that the link callback does not depend on this object; the other
        // callbacks do.
        const DesktopActions desktop = desktop_;
        onboardingWindow_ = new OnboardingWindow(OnboardingContext{
            delegate_.modeManager(), delegate_.modelManager(), delegate_.audioManager(),
            [this] { return delegate_.isAccessibilityTrusted(); }, &AccessibilitySetup::run,
            [this] { return delegate_.statusItem().isStatusAreaAvailable(); },
            [this] { return delegate_.shortcutRegistry().combination(ShortcutName::toggleRecording); },
            [] { return QLocale::system().uiLanguages(); },
            [desktop](const QUrl& link) {
                // The completion page's fixed contact address opens in the mail program.
                if (link.scheme() == QStringLiteral("mailto")) {
                    QDesktopServices::openUrl(link);
                } else {
                    desktop.openUrl(link);
                }
            }});
        onboardingWindow_->installEventFilter(this);
    }
    onboardingWindow_->present();
}

void ApplicationWindows::showOpenPanel(std::function<void(const QString& path)> onSelect) {
    // Only one panel exists at a time. A second request raises the open one, and its own onSelect
    // is dropped: the chosen file goes to the first caller.
    if (openPanel_) {
        bringForward(openPanel_);
        return;
    }
    auto* panel = new QFileDialog;
    panel->setFileMode(QFileDialog::ExistingFile);
    // Deletion on close empties openPanel_, which is what allows a later request to open a fresh
    // panel.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowTitle(QStringLiteral("Transcribe File"));
    const QString lastFolder = transcribeFileFolder.read();
    // The remembered folder may have been removed or never set; the home folder then takes its
    // place.
    panel->setDirectory(!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir() ? lastFolder
                                                                               : QDir::homePath());
    QStringList patterns;
    for (const QString& extension : readableAudioFileExtensions()) {
        // Names are matched case by case here: "TALK.WAV" is audio too.
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    }
    // Patterns are separated by spaces inside the brackets, so wav contributes "*.wav *.WAV".
    panel->setNameFilter(QStringLiteral("Audio files (%1)").arg(patterns.join(u' ')));
    // The panel is also the connection's context, so the callback goes away with it. The folder is
    // stored before onSelect runs; a cancelled panel selects nothing and changes neither.
    connect(panel, &QFileDialog::fileSelected, panel, [onSelect](const QString& path) {
        if (!path.isEmpty()) {
            transcribeFileFolder.write(QFileInfo(path).absolutePath());
            onSelect(path);
        }
    });
    openPanel_ = panel;
    bringForward(panel);
}

// Sees the events of the windows it was installed on, all of them widgets, which makes the cast
// valid. The download windows and the file panel are not watched here.
bool ApplicationWindows::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) {
        delegate_.windowWillClose(static_cast<QWidget*>(watched)->windowTitle());
        if (watched == historyWindow_.get()) {
            delegate_.historyWindowClosed();
        }
    }
    // The base class returns false, so the event goes on to the window and the close is only
    // observed, not stopped.
    return QObject::eventFilter(watched, event);
}
