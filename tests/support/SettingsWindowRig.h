#pragma once

// The settings window's pages over a launched application delegate with the platform doubles
// (AppDelegateRig): the real managers on the test's own home, a folder chooser that answers what
// the test chose, and a browser that only records the addresses it was asked to open.

#include "App/AppDelegate.h"
#include "Platform/UserDefaults.h"
#include "Views/Settings/SettingsContext.h"
#include "support/AppDelegateRig.h"

#include <QList>
#include <QUrl>
#include <functional>
#include <optional>

class SettingsWindowRig {
public:
    SettingsWindowRig() { rig.launch(); }

    // The number of writes of a user default while `work` runs.
    static int writesOf(const QString& key, const std::function<void()>& work) {
        int writes = 0;
        const auto connection = QObject::connect(&UserDefaults::standard(), &UserDefaults::valueChanged,
                                                 [&](const QString& name) { writes += name == key ? 1 : 0; });
        work();
        QObject::disconnect(connection);
        return writes;
    }

    SettingsContext context() {
        AppDelegate& delegate = *rig.delegate;
        return {delegate.audioManager(),
                delegate.keyboardManager(),
                delegate.modeManager(),
                delegate.settingsManager(),
                delegate.modelManager(),
                delegate.historyManager(),
                delegate.updaterManager(),
                delegate.launchOnLogin(),
                [this](const QString& path) {
                    return moveAppFolder ? moveAppFolder(path) : rig.delegate->moveAppFolder(path);
                },
                [this] { ++historyOpenings; },
                {[this](QWidget*, const QString& title) {
                     chooserTitles << title;
                     return chosenFolder;
                 },
                 [this](const QUrl& address) { openedAddresses << address; }}};
    }

    AppDelegateRig rig;
    // What the folder chooser answers: a folder, or none as when it is cancelled.
    std::optional<QString> chosenFolder;
    QStringList chooserTitles;
    QList<QUrl> openedAddresses;
    int historyOpenings = 0;
    // Replaces the delegate's folder move when set.
    std::function<Result<void, QString>(const QString&)> moveAppFolder;
};
