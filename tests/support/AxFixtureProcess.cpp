/*
 * Runs the fixture program as a child process and follows what it prints. Output is gathered in
 * `output_`, which `waitUntilReady` and `reportedText` both append to and never shorten, so a
 * report read by one is still there for the other. The constructor only begins the start; call
 * `waitUntilReady` before relying on the fixture.
 */
#include "support/AxFixtureProcess.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

AxFixtureProcess::AxFixtureProcess(const QStringList& arguments, Accessibility accessibility) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (accessibility == Accessibility::forcedOn) {
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    }
    // The test's own platform plugin setting must not pass to the child, which chooses its own.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process_.setProcessEnvironment(environment);
    // Keeps messages on standard error out of the lines that are parsed.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QStringLiteral(PARLAVINETTO_AX_FIXTURE_PATH), arguments);
}

AxFixtureProcess::~AxFixtureProcess() {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    // The process sees the end of its input and gets 3 s to finish before it is killed.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

bool AxFixtureProcess::waitUntilReady(int milliseconds) {
    if (!process_.waitForStarted(5000)) {
        return false;
    }
    return TestEnvironment::waitUntil(
        [&] {
            // Searching the gathered output, not the latest piece, finds the line even when it
            // arrives in two reads.
            output_ += QString::fromUtf8(process_.readAllStandardOutput());
            return output_.contains(QLatin1String("ready\n"));
        },
        std::chrono::milliseconds(milliseconds));
}

QString AxFixtureProcess::reportedText() {
    output_ += QString::fromUtf8(process_.readAllStandardOutput());
    // Only whole lines count; a report always follows the "ready" line.
    const QString lines = output_.left(output_.lastIndexOf(u'\n') + 1);
    // The last report wins. From "ready\ntext: a%20b\ntext: c" the unfinished last line is
    // dropped, the marker is found at 5, the text starts at 12, and the result is "a b". No report
    // and an empty report both read as empty.
    const QString marker = QStringLiteral("\ntext: ");
    const qsizetype at = lines.lastIndexOf(marker);
    if (at < 0) {
        return {};
    }
    const qsizetype start = at + marker.size();
    return QUrl::fromPercentEncoding(lines.mid(start, lines.indexOf(u'\n', start) - start).toUtf8());
}

bool AxFixtureProcess::waitForReportOtherThan(const QString& before, std::chrono::milliseconds timeout) {
    // Checked first because a report that has already been read would raise no further signal.
    if (reportedText() != before) {
        return true;
    }
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, &loop, [&] {
        if (reportedText() != before) {
            loop.quit();
        }
    });
    deadline.start(timeout);
    loop.exec();
    // Read once more, so a report that arrives right at the deadline still counts.
    return reportedText() != before;
}

// The file name is fixed, so a second call replaces the first entry. The file stays until the
// caller removes it by the returned path, which is empty when it could not be opened.
QString AxFixtureProcess::installDesktopEntry(const QString& name) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/applications");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/parlavinetto-ax-fixture.desktop");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return {};
    }
    const QString executable = QStringLiteral(PARLAVINETTO_AX_FIXTURE_PATH);
    file.write(
        QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nIcon=accessories-text-editor\n"
                       "StartupWMClass=%3\n")
            .arg(name, executable, QFileInfo(executable).fileName())
            .toUtf8());
    return path;
}
