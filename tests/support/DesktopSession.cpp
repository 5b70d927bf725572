#include "support/DesktopSession.h"

#include "Core/AppFolders.h"
#include "Core/AppSwitches.h"
#include "Models/Model.h"
#include "support/DictationRig.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {
bool run(const QString& program, const QStringList& arguments, int timeoutMs = 20000) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}
} // namespace

namespace DesktopSession {

bool prepareHomeForDictation() {
    AppSwitches::completedOnboarding.write(true);
    return DictationRig::installWhisperModel(Model::small());
}

QString appLine(const QString& text) {
    return QStringLiteral("[parlavinetto] ") + text;
}

bool pressKeys(const QString& keys) {
    return run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

bool rightClickInWindow(const QString& title, int x, int y) {
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("^") + title + u'$', QStringLiteral("windowactivate"),
                QStringLiteral("--sync"), QStringLiteral("mousemove"), QStringLiteral("--window"),
                QStringLiteral("%1"), QString::number(x), QString::number(y), QStringLiteral("click"),
                QStringLiteral("3")});
}

bool playIntoMicrophone(const QString& path) {
    return run(QStringLiteral("paplay"), {QStringLiteral("--device=micfeed"), path}, 60000);
}

bool pactl(const QStringList& arguments) {
    return run(QStringLiteral("pactl"), arguments);
}

QStringList finishedRecordings() {
    QStringList folders;
    const auto recordings = appSubfolderURL(QStringLiteral("recordings"));
    if (!recordings) {
        return folders;
    }
    const QDir base(recordings.value());
    for (const QString& name : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir folder(base.filePath(name));
        if (QFile::exists(folder.filePath(QStringLiteral("result.txt"))) &&
            QFile::exists(folder.filePath(QStringLiteral("meta.json")))) {
            folders << folder.path();
        }
    }
    return folders;
}

} // namespace DesktopSession
