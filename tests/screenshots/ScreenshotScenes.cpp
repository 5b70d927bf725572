#include "ScreenshotScenes.h"

#include "Platform/UserDefaults.h"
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
