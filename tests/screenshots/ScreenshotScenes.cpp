/*
 * Backs the scenes with a temporary home, an application launched on demand and one process-wide
 * list of scenes. Registration objects fill that list before main runs; the renderer then walks it
 * and gives each scene a fresh context. A scene draws on that context for its managers and desktop
 * doubles, mostly through openSettingsWindow. The home is redirected before the application can
 * launch, and settings meant to be read at launch have to be written before the first call of
 * rig().
 */
#include "ScreenshotScenes.h"

#include "App/AppDelegate.h"
#include "Platform/UserDefaults.h"
#include "Views/Kit/SettingsScrollView.h"
#include "Views/Settings/SettingsWindow.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

ScreenshotContext::ScreenshotContext() : home_(folder_.path()) {
    TestEnvironment::useHome(home_);
    QDir().mkpath(chosenFolder());
}

ScreenshotContext::~ScreenshotContext() {
    // The application goes while its home still exists; folder_ is destroyed after this body.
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
    // The chooser holds its own copy of the path, so it does not depend on the context staying
    // alive.
    return {[folder](QWidget*, const QString&) -> std::optional<QString> { return folder; },
            [](const QUrl&) {}};
}

std::unique_ptr<SettingsWindow> openSettingsWindow(ScreenshotContext& context, const QString& tabID,
                                                   const std::function<void(SettingsContext&)>& adjust) {
    // The folder move callback keeps a reference to this delegate, so the window must be destroyed
    // before the context.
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
    // Runs before the window is constructed, so the window is built with the changed values.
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

QString longName(const QString& start) {
    // The suffix has 44 characters, so two of them pass 60 even after an empty start; a longer
    // start is itself cut.
    return (start + QStringLiteral(" with a name as long as anyone would give it").repeated(2)).left(60);
}

QString longText(int characters) {
    const QString sentence = QStringLiteral("The quarterly report goes to Julia by Friday, with the figures "
                                            "for every office and a short note on each. ");
    // The sentence has 106 characters: for 300, 300 / 106 + 1 gives three copies, 318 characters,
    // cut to 300. Trimming can take off a space at the cut.
    return sentence.repeated(characters / int(sentence.size()) + 1).left(characters).trimmed();
}

void settleScene(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        // processEvents returns early once the queue is empty, so the outer loop keeps polling
        // until the time is up.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

ScreenshotScenes::Registration::Registration(const char* name, Make make) {
    scenes().push_back({QString::fromUtf8(name), std::move(make)});
}

std::vector<ScreenshotScenes::Scene>& ScreenshotScenes::scenes() {
    // Built on first use, because registrations in other source files may run before this file's
    // own statics are initialised.
    static std::vector<Scene> registered;
    return registered;
}

const std::vector<ScreenshotScenes::Scene>& ScreenshotScenes::all() {
    return scenes();
}
