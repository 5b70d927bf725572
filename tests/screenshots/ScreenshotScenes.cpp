#include "ScreenshotScenes.h"

#include "App/AppDelegate.h"
#include "Platform/UserDefaults.h"
#include "Views/Kit/SettingsScrollView.h"
#include "Views/Settings/SettingsWindow.h"
#include "support/TestEnvironment.h"

#include <QDir>

ScreenshotContext::ScreenshotContext() : home_(folder_.path()) {
    TestEnvironment::useHome(home_);
    QDir().mkpath(chosenFolder());
}

ScreenshotContext::~ScreenshotContext() {
    rig_.reset();
}

AppDelegateRig& ScreenshotContext::rig() {
    if (!rig_) {
        rig_ = std::make_unique<AppDelegateRig>();
        rig_->launch();
    }
    return *rig_;
}

QString ScreenshotContext::chosenFolder() const {
    return home_ + QStringLiteral("/Chosen folder");
}

DesktopActions ScreenshotContext::desktop() const {
    const QString folder = chosenFolder();
    return {[folder](QWidget*, const QString&) -> std::optional<QString> { return folder; },
            [](const QUrl&) {}};
}

std::unique_ptr<SettingsWindow> openSettingsWindow(ScreenshotContext& context, const QString& tabID,
                                                   const std::function<void(SettingsContext&)>& adjust) {
    AppDelegate& delegate = *context.rig().delegate;
    SettingsContext settings{
        delegate.audioManager(),
        delegate.keyboardManager(),
        delegate.modeManager(),
        delegate.settingsManager(),
        delegate.modelManager(),
        delegate.historyManager(),
        delegate.updaterManager(),
        delegate.launchOnLogin(),
        [&delegate](const QString& path) { return delegate.moveAppFolder(path); },
        [] {},
        context.desktop(),
        [] { return std::optional<bool>(false); },
        [] { return Result<void, QString>(fail(QStringLiteral("not on this screen"))); }};
    if (adjust) {
        adjust(settings);
    }
    auto window = std::make_unique<SettingsWindow>(settings);
    window->view()->selection().setSelectedTabID(tabID);
    window->present();
    return window;
}

QWidget* wholeSettingsPage(SettingsWindow& window) {
    auto* scroll = window.view()->page()->findChild<SettingsScrollView*>();
    return scroll ? scroll->widget() : window.view()->page();
}

ScreenshotScenes::Registration::Registration(const char* name, Make make) {
    scenes().push_back({QString::fromUtf8(name), std::move(make)});
}

std::vector<ScreenshotScenes::Scene>& ScreenshotScenes::scenes() {
    static std::vector<Scene> registered;
    return registered;
}

const std::vector<ScreenshotScenes::Scene>& ScreenshotScenes::all() {
    return scenes();
}
