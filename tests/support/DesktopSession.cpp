/*
 * Drives the desktop through command-line tools: xdotool for keys, pointer and windows, xwininfo
 * and xprop for window frames, paplay and pactl for sound. An action starts its tool, blocks the
 * calling thread until the tool ends and turns the exit code into its result, so true means that
 * the tool succeeded, not that the application has reacted. Titles are matched whole, between ^
 * and $. The helpers that ready the home write settings and a model file instead, and nothing is
 * remembered here between calls.
 */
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
// False when the program cannot be started, crashes, returns another code than 0 or outlasts the
// timeout; in the last case the QProcess destructor kills it. The exit status is asked before the
// code because the code means nothing after a crash.
bool run(const QString& program, const QStringList& arguments, int timeoutMs = 20000) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Does not report failure: a program that cannot be started gives an empty string, which
// shownWindows() takes as no windows or no frame extents.
QString outputOf(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The number after `label` in xwininfo's report.
int reported(const QString& report, const QString& label) {
    // Reads from the label to the end of its line, so "Width: 640" gives 640. A missing label or a
    // text that is no number gives 0. The search minds case, so "Width:" does not stop at "Border
    // width:".
    const qsizetype at = report.indexOf(label);
    return at < 0 ? 0 : report.mid(at + label.size()).section(u'\n', 0, 0).trimmed().toInt();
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
    // Modifiers that are held down at this moment are lifted for the key press, so that they do
    // not turn it into another shortcut.
    return run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

// At 20 ms a keystroke, 1000 characters already fill the 20 seconds that run() allows, so longer
// texts have to be typed in parts.
bool typeText(const QString& text) {
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

bool activateWindow(const QString& title) {
    // The search hands the window it found to windowactivate, and --sync holds xdotool until that
    // window is active; keys sent after this call therefore go to it.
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
    // xdotool ends with a code other than 0 when the search finds no window, which makes this the
    // usual way out for a window that is not shown.
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        return std::nullopt;
    }
    std::map<QString, int> values;
    // With --shell the geometry comes as lines such as WIDTH=640. Lines without exactly one equals
    // sign, like the empty one at the end, are passed over.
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
    // The %1 is xdotool's own name for the first window found, not a placeholder for Qt to fill
    // in. The window is active before the pointer moves, so the click does not land on one that
    // covered it. Button 3 is the right one.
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
    // The size is set before the place, so that the move has the last word on where the window
    // ends up; --sync makes the move wait for the resizing.
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("^") + title + u'$', QStringLiteral("windowsize"), QStringLiteral("--sync"),
                QStringLiteral("%1"), QString::number(frame.width()), QString::number(frame.height()),
                QStringLiteral("windowmove"), QStringLiteral("--sync"), QStringLiteral("%1"),
                QString::number(frame.x()), QString::number(frame.y())});
}

std::vector<ShownWindow> shownWindows(const QString& title) {
    std::vector<ShownWindow> windows;
    const QString ids =
        outputOf(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--name"), QStringLiteral("^") + title + u'$'});
    for (const QString& id : ids.split(u'\n', Qt::SkipEmptyParts)) {
        const QString report = outputOf(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        // xwininfo measures the window without its decoration, so the frame's borders are added
        // below.
        QRect frame(reported(report, QStringLiteral("Absolute upper-left X:")),
                    reported(report, QStringLiteral("Absolute upper-left Y:")),
                    reported(report, QStringLiteral("Width:")), reported(report, QStringLiteral("Height:")));
        // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
        const QString extents = outputOf(QStringLiteral("xprop"),
                                         {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
        const QStringList sides = extents.section(u'=', 1).split(u',');
        // A window without the property gives no four numbers and keeps its bare rectangle.
        // Otherwise the borders widen it: 640x480 at (100, 80) with extents 1, 1, 24, 1 becomes
        // 642x505 at (99, 56). The property names right before top, hence the index 2 for the top
        // edge.
        if (sides.size() == 4) {
            frame.adjust(-sides[0].trimmed().toInt(), -sides[2].trimmed().toInt(), sides[1].trimmed().toInt(),
                         sides[3].trimmed().toInt());
        }
        windows.push_back({id.trimmed(), frame});
    }
    return windows;
}

bool clickInWindow(const QString& windowId, int x, int y) {
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QStringLiteral("--window"), windowId, QString::number(x),
                QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
}

bool turnWheelAt(const QPoint& point, int steps) {
    // X reports the wheel as button clicks, 4 for up and 5 for down: -3 steps are three clicks of
    // button 4, 50 ms apart.
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(std::abs(steps)),
                QStringLiteral("--delay"), QStringLiteral("50"),
                steps > 0 ? QStringLiteral("5") : QStringLiteral("4")});
}

bool playIntoMicrophone(const QString& path) {
    // paplay returns after the file has been played, so the limit is 60 seconds instead of the
    // usual 20; a longer recording would be cut off and reported as false.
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
        // Both files have to be there; a folder that holds one of them or neither is left out, as
        // while a dictation is still being worked on.
        if (QFile::exists(folder.filePath(QStringLiteral("result.txt"))) &&
            QFile::exists(folder.filePath(QStringLiteral("meta.json")))) {
            folders << folder.path();
        }
    }
    return folders;
}

} // namespace DesktopSession
