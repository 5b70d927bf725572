#include "support/DesktopSession.h"

#include "Core/AppFolders.h"
#include "Core/AppSwitches.h"
#include "Models/Model.h"
#include "Models/ModelSources.h"
#include "support/DictationRig.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <map>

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

void keepModelDownloadsLocal() {
    ModelSourceKeys::modelHubAddress.write(QStringLiteral("http://127.0.0.1:1/"));
    ModelSourceKeys::modelFileServerAddress.write(QStringLiteral("http://127.0.0.1:1/"));
}

QString appLine(const QString& text) {
    return QStringLiteral("[parlavinetto] ") + text;
}

bool pressKeys(const QString& keys) {
    return run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

bool typeText(const QString& text) {
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

bool activateWindow(const QString& title) {
    return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--name"), QStringLiteral("^") + title + u'$',
                                           QStringLiteral("windowactivate"), QStringLiteral("--sync")});
}

std::optional<QRect> windowGeometry(const QString& title) {
    QProcess process;
    process.start(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                   QStringLiteral("^") + title + u'$', QStringLiteral("getwindowgeometry"),
                   QStringLiteral("--shell")});
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        return std::nullopt;
    }
    std::map<QString, int> values;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const auto parts = QString::fromUtf8(line).split(u'=');
        if (parts.size() == 2) {
            values[parts[0]] = parts[1].toInt();
        }
    }
    if (!values.count(QStringLiteral("WIDTH")) || !values.count(QStringLiteral("HEIGHT"))) {
        return std::nullopt;
    }
    return QRect(values[QStringLiteral("X")], values[QStringLiteral("Y")], values[QStringLiteral("WIDTH")],
                 values[QStringLiteral("HEIGHT")]);
}

bool rightClickInWindow(const QString& title, int x, int y) {
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("^") + title + u'$', QStringLiteral("windowactivate"),
                QStringLiteral("--sync"), QStringLiteral("mousemove"), QStringLiteral("--window"),
                QStringLiteral("%1"), QString::number(x), QString::number(y), QStringLiteral("click"),
                QStringLiteral("3")});
}

bool clickAt(QPoint screenPoint) {
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QString::number(screenPoint.x()),
                QString::number(screenPoint.y()), QStringLiteral("click"), QStringLiteral("1")});
}

bool placeWindow(const QString& title, const QRect& frame) {
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("^") + title + u'$', QStringLiteral("windowsize"), QStringLiteral("--sync"),
                QStringLiteral("%1"), QString::number(frame.width()), QString::number(frame.height()),
                QStringLiteral("windowmove"), QStringLiteral("--sync"), QStringLiteral("%1"),
                QString::number(frame.x()), QString::number(frame.y())});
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
