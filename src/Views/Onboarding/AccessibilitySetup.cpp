#include "Views/Onboarding/AccessibilitySetup.h"

#include "Context/AXEnablerService.h"

#include <QProcess>

namespace AccessibilitySetup {

QString program() {
    return QStringLiteral("gsettings");
}

QStringList arguments() {
    return {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"),
            QStringLiteral("toolkit-accessibility"), QStringLiteral("true")};
}

QString commandLine() {
    return (QStringList{program()} + arguments()).join(u' ');
}

Result<void, QString> run() {
    // The accessibility bus's own switch takes effect at once and is kept in the desktop's
    // setting; the command is the way for a desktop whose bus does not take the switch.
    if (AXEnablerService::turnDesktopAccessibilityOn()) {
        return {};
    }
    QProcess process;
    process.start(program(), arguments());
    if (!process.waitForStarted(3000)) {
        return fail(
            QStringLiteral("The command %1 could not be started: %2").arg(program(), process.errorString()));
    }
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return fail(QStringLiteral("The command did not finish in time."));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return fail(said.isEmpty()
                        ? QStringLiteral("The command failed with exit code %1.").arg(process.exitCode())
                        : said);
    }
    return {};
}

} // namespace AccessibilitySetup
