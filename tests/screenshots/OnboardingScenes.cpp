// The onboarding window: every page, the language page with its button focused, the accessibility
// page after a failed switch-on and with its warning, the model page already downloaded and after a failed
// download, the dictation page while a dictation runs, and the tray page on a desktop without a system tray.

#include "App/AppDelegate.h"
#include "App/KeyboardManager.h"
#include "Audio/AudioManager.h"
#include "Core/AppEvents.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "ScreenshotScenes.h"
#include "Views/Onboarding/AccessibilityPage.h"
#include "Views/Onboarding/ModelPage.h"
#include "Views/Onboarding/OnboardingKit.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Onboarding/OnboardingWindow.h"
#include "Views/Settings/AboutView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Opens the onboarding window at a chosen page over a described desktop and brings the page into
// the state to be pictured. The window learns about the desktop through callbacks, and these
// answer from a Desktop value, so a missing permission, a failing setup or an absent tray can be
// shown whatever the machine is like. Settings, model files and microphones are prepared before
// the window is built; clicks, focus and events come after it is presented, because they need a
// live page. The returned shot owns the window.
struct Desktop {
    // The defaults describe a desktop with nothing in the way. The value stays fixed while the
    // window is open, so a successful setup does not turn trusted on.
    bool trusted = true;
    bool hasStatusArea = true;
    // Empty means that setup succeeds; otherwise the text is returned as its error.
    std::optional<QString> setupFailure;
};

std::unique_ptr<OnboardingWindow> onboarding(ScreenshotContext& context, int tab, Desktop desktop = {}) {
    AppDelegate& delegate = *context.rig().delegate;
    // The callbacks copy desktop, which is gone once this function returns, but hold the delegate
    // by reference, so the delegate has to outlive the window.
    auto window = std::make_unique<OnboardingWindow>(OnboardingContext{
        delegate.modeManager(), delegate.modelManager(), delegate.audioManager(),
        [desktop] { return desktop.trusted; },
        [desktop]() -> Result<void, QString> {
            if (desktop.setupFailure) {
                return fail(*desktop.setupFailure);
            }
            return {};
        },
        [desktop] { return desktop.hasStatusArea; },
        [&delegate] { return delegate.shortcutRegistry().combination(ShortcutName::toggleRecording); },
        [] { return QStringList{QStringLiteral("en-US")}; }, [](const QUrl&) {}});
    // The unique_ptr owns the window; deletion on close would free it a second time.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // A page's number is the count of steps from the first page: tab 3 means three nextPage calls,
    // made before the window is shown.
    for (int step = 0; step < tab; ++step) {
        window->view()->flow().nextPage();
    }
    window->present();
    return window;
}

void settle() {
    QElapsedTimer timer;
    timer.start();
    // Unlike a fixed number of passes, this gives timers and requests at least 100 ms to finish;
    // the 20 bounds the time one pass may go on taking events.
    while (timer.elapsed() < 100) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

QPushButton* buttonLabelled(QWidget* page, const QString& label) {
    for (auto* button : page->findChildren<QPushButton*>()) {
        const auto* hinted = qobject_cast<KeyHintButton*>(button);
        if ((hinted ? hinted->label() : button->text()) == label) {
            return button;
        }
    }
    // Callers use the result unchecked, so a label they pass has to be on the page at that moment.
    return nullptr;
}

ScreenshotShot page(ScreenshotContext& context, int tab) {
    return {onboarding(context, tab)};
}

const ScreenshotScenes::Registration accessibility{"onboarding-1-accessibility", [](ScreenshotContext& c) {
                                                       return page(c, OnboardingFlow::accessibility);
                                                   }};
const ScreenshotScenes::Registration accessibilityFailed{
    "onboarding-1-accessibility-failed", [](ScreenshotContext& c) {
        auto window = onboarding(
            c, OnboardingFlow::accessibility,
            {false, true, QStringLiteral("No such schema \u201corg.gnome.desktop.interface\u201d")});
        // trusted is false and the setup returns the error, so the click leaves the page with its
        // failure message.
        buttonLabelled(window->view()->page(), AccessibilityPageState::turnOnTitle)->click();
        return ScreenshotShot{std::move(window)};
    }};
const ScreenshotScenes::Registration accessibilityWarning{
    "onboarding-1-accessibility-warning", [](ScreenshotContext& c) {
        auto window = onboarding(c, OnboardingFlow::accessibility, {false, true, std::nullopt});
        auto* page = static_cast<AccessibilityPage*>(window->view()->page());
        buttonLabelled(page, AccessibilityPageState::turnOnTitle)->click();
        // Setup has succeeded by now but trusted still answers false, which is why going on raises
        // the alert.
        buttonLabelled(page, AccessibilityPageState::continueTitle)->click();
        QWidget* grab = page->permissionAlert();
        return ScreenshotShot{std::move(window), grab};
    }};
const ScreenshotScenes::Registration language{
    "onboarding-2-language", [](ScreenshotContext& c) { return page(c, OnboardingFlow::language); }};
// The main button with the keyboard focus (after Tab).
const ScreenshotScenes::Registration languageFocused{
    "onboarding-2-language-focused", [](ScreenshotContext& c) {
        auto window = onboarding(c, OnboardingFlow::language);
        buttonLabelled(window->view()->page(), QStringLiteral("Continue"))->setFocus(Qt::TabFocusReason);
        return ScreenshotShot{std::move(window)};
    }};
const ScreenshotScenes::Registration model{
    "onboarding-3-model", [](ScreenshotContext& c) { return page(c, OnboardingFlow::model); }};
const ScreenshotScenes::Registration modelOnDisk{
    "onboarding-3-model-downloaded", [](ScreenshotContext& c) {
        // The file has to be that of the recommended voice model, asked from the same mode manager
        // the window gets.
        QFile file(c.rig().delegate->modeManager().recommendedVoiceModel().localURL());
        if (file.open(QIODevice::WriteOnly)) {
            file.write("model");
        }
        file.close();
        c.rig().delegate->modelManager().refreshDownloadedModels();
        settle();
        return page(c, OnboardingFlow::model);
    }};
const ScreenshotScenes::Registration modelFailed{
    "onboarding-3-model-failed", [](ScreenshotContext& c) {
        auto window = onboarding(c, OnboardingFlow::model);
        // The scenes' HTTP client fails every request.
        static_cast<ModelPage*>(window->view()->page())->primaryButton()->click();
        settle();
        return ScreenshotShot{std::move(window)};
    }};
ScreenshotShot microphonePage(ScreenshotContext& c, const QString& builtIn, const QString& headset) {
    // The ids stay mic and usb while the names vary, and mic is also passed as the second
    // argument. The manager learns of the new list by the refresh, so that comes before the page
    // is built.
    c.rig().backend->setSources(
        {{QStringLiteral("mic"), builtIn, 1, {}}, {QStringLiteral("usb"), headset, 2, {}}},
        QStringLiteral("mic"));
    c.rig().delegate->audioManager().refreshAudioInputDevices();
    settle();
    return page(c, OnboardingFlow::microphone);
}

const ScreenshotScenes::Registration microphone{"onboarding-4-microphone", [](ScreenshotContext& c) {
                                                    return microphonePage(
                                                        c, QStringLiteral("Built-in Microphone"),
                                                        QStringLiteral("USB Headset Microphone"));
                                                }};
// The longest content: microphones with names of 60 characters.
const ScreenshotScenes::Registration microphoneLongNames{
    "onboarding-4-microphone-long-names", [](ScreenshotContext& c) {
        return microphonePage(c, longName(QStringLiteral("Built-in Microphone")),
                              longName(QStringLiteral("USB Headset Microphone")));
    }};
const ScreenshotScenes::Registration dictation{
    "onboarding-5-dictation", [](ScreenshotContext& c) { return page(c, OnboardingFlow::dictation); }};
const ScreenshotScenes::Registration dictationRunning{
    "onboarding-5-dictation-running", [](ScreenshotContext& c) {
        auto window = onboarding(c, OnboardingFlow::dictation);
        // No recorder runs: the page reacts to the event alone, so the window has to be there
        // before it is posted.
        postNotification(AppEvent::recordingStarted);
        return ScreenshotShot{std::move(window)};
    }};
const ScreenshotScenes::Registration tray{
    "onboarding-6-tray", [](ScreenshotContext& c) { return page(c, OnboardingFlow::trayMenu); }};
const ScreenshotScenes::Registration noTray{
    "onboarding-6-tray-missing", [](ScreenshotContext& c) {
        return ScreenshotShot{onboarding(c, OnboardingFlow::trayMenu, {true, false, std::nullopt})};
    }};
const ScreenshotScenes::Registration completion{
    "onboarding-7-completion", [](ScreenshotContext& c) {
        // Stored before the window is built, so the page is made with an address set.
        AboutView::communityAddress.write(QStringLiteral("https://chat.example/invite/parlavinetto"));
        return page(c, OnboardingFlow::completion);
    }};

} // namespace
