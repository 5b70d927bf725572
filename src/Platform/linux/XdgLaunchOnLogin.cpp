#include "Platform/linux/XdgLaunchOnLogin.h"

#include "Core/AtomicFile.h"
#include "Core/Logging.h"
#include "Platform/linux/DesktopEntryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

XdgLaunchOnLogin::XdgLaunchOnLogin(QString executable) : executable_(std::move(executable)) {}

QString XdgLaunchOnLogin::entryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/parlavinetto.desktop");
}

bool XdgLaunchOnLogin::isEnabled() const {
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QString text = QString::fromUtf8(file.readAll());
    return !text.contains(QStringLiteral("\nHidden=true")) &&
           !text.contains(QStringLiteral("\nX-GNOME-Autostart-enabled=false"));
}

void XdgLaunchOnLogin::setEnabled(bool enabled) {
    const QString action = enabled ? QStringLiteral("enable") : QStringLiteral("disable");
    const QString path = entryPath();
    if (!enabled) {
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            logError(QStringLiteral("Failed to ") + action +
                     QStringLiteral(" launch at login: could not remove ") + path);
        }
        return;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        logError(QStringLiteral("Failed to ") + action +
                 QStringLiteral(" launch at login: no autostart folder"));
        return;
    }
    const QByteArray entry = DesktopEntryFile::applicationEntry(executable_, {}, false).toUtf8();
    if (const auto written = writeFileAtomically(path, entry); !written) {
        logError(QStringLiteral("Failed to ") + action + QStringLiteral(" launch at login: ") +
                 written.error());
    }
}
