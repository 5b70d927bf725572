/*
 * Keeps launch at login as a file in the user's autostart folder, with no other record of the
 * setting. isEnabled() reads that file each time, while setEnabled() removes or rewrites it.
 * Problems end in failed(), which both logs and reports them, so callers learn the outcome by
 * asking isEnabled() again.
 */
#include "Platform/linux/XdgLaunchOnLogin.h"

#include "Foundation/AtomicFile.h"
#include "Foundation/ErrorReporting.h"
#include "Foundation/Logging.h"
#include "Platform/linux/DesktopEntryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <optional>

namespace {

void failed(const QString& action, const QString& description) {
    logError(QStringLiteral("Failed to ") + action + QStringLiteral(" launch at login: ") + description);
    reportError(CapturedError{QStringLiteral("LaunchOnLogin"), 0, description});
}

// Removes the entry; the description of the failure, or nothing.
std::optional<QString> removeEntry(const QString& path) {
    // exists() follows links and is false for a dangling one, so links are tested separately. An
    // entry that is already missing counts as removed.
    if (QFileInfo(path).isSymLink() || QFileInfo::exists(path)) {
        QFile entry(path);
        if (!entry.remove()) {
            return QStringLiteral("could not remove ") + path + QStringLiteral(": ") + entry.errorString();
        }
    }
    return std::nullopt;
}

} // namespace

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
    // The leading newline ties each match to the start of a line, so a key that merely ends in
    // "Hidden" does not switch the entry off.
    return !text.contains(QStringLiteral("\nHidden=true")) &&
           !text.contains(QStringLiteral("\nX-GNOME-Autostart-enabled=false"));
}

void XdgLaunchOnLogin::setEnabled(bool enabled) {
    const QString path = entryPath();
    if (!enabled) {
        if (const auto problem = removeEntry(path)) {
            failed(QStringLiteral("disable"), *problem);
        }
        return;
    }
    // Registering again replaces an entry that is there, so it starts this program.
    if (isEnabled()) {
        (void)removeEntry(path);
    }
    // The autostart folder may not exist yet; mkpath also succeeds when it does.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        failed(QStringLiteral("enable"),
               QStringLiteral("could not create ") + QFileInfo(path).absolutePath());
        return;
    }
    const QByteArray entry = DesktopEntryFile::applicationEntry(executable_, {}, false).toUtf8();
    // A failed write comes back as a value holding its description, so it is reported here.
    if (const auto written = writeFileAtomically(path, entry); !written) {
        failed(QStringLiteral("enable"), written.error());
    }
}
