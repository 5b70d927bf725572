// Starts the real application binary and checks that it stays up as a tray application, with a
// status area and on a bare X server without one.

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs the application binary as a child process and judges it by whether it is alive after three
// seconds, by what it printed and by the libraries mapped into it. RunningApplication holds the
// process for the length of a test and stops it at the end; BareXServer supplies a display without
// a status area for the last test. Reading the output empties it, so the tests that check it twice
// take it once, after the waiting, and keep it in a variable.
class RunningApplication {
public:
    explicit RunningApplication(const QString& display) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        // A platform plugin chosen for the test process is not passed on; Qt then picks one for
        // the session.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process_.setProcessEnvironment(environment);
        // Qt's log messages go to stderr by default, so without merging them readAll would miss
        // the status area message.
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral(PARLAVINETTO_APP_PATH), {});
    }
    ~RunningApplication() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            // A polite request comes first, and a process that ignores it for five seconds is
            // killed, so no instance stays behind for the next test.
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(5000);
            }
        }
    }

    bool startedAndStillRunningAfter(int milliseconds) {
        if (!process_.waitForStarted(5000)) {
            return false;
        }
        // Serves as a sleep that ends early when the process exits: a crash after 200 ms returns
        // then, and the state below is no longer Running. Its own result is not needed.
        process_.waitForFinished(milliseconds);
        return process_.state() == QProcess::Running;
    }

    QString output() { return QString::fromUtf8(process_.readAll()); }
    qint64 processId() const { return process_.processId(); }

private:
    QProcess process_;
};

// An X server of the test's own, with no window manager and no status area.
class BareXServer {
public:
    BareXServer() {
        for (int number = 140; number < 200; ++number) {
            // A display number counts as free only when neither its socket nor its lock file
            // exists: with a lock for 140, the server gets :141. If all of 140 to 199 are taken,
            // socket_ stays empty and ready() fails.
            if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) &&
                !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) {
                display_ = QStringLiteral(":%1").arg(number);
                server_.start(QStringLiteral("Xvfb"), {display_, QStringLiteral("-screen"),
                                                       QStringLiteral("0"), QStringLiteral("640x480x24"),
                                                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
                socket_ = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
                break;
            }
        }
    }
    ~BareXServer() {
        server_.terminate();
        server_.waitForFinished(5000);
    }
    bool ready() const {
        // A started process is not yet a usable display; clients can connect only once the socket
        // is there.
        return TestEnvironment::waitUntil([&] { return !socket_.isEmpty() && QFileInfo::exists(socket_); });
    }
    const QString& display() const { return display_; }

private:
    QProcess server_;
    QString display_;
    QString socket_;
};

TEST(Application, RunsInTheStatusAreaOfTheSession) {
    // An application started before the status area is up could report that none is running, and
    // the test would blame the wrong side.
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }))
        << "the test session starts a status area";
    RunningApplication app(qEnvironmentVariable("DISPLAY"));
    const bool running = app.startedAndStillRunningAfter(3000);
    const QString output = app.output();
    EXPECT_TRUE(running) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("No status area is running"))) << output.toStdString();
}

// What a program that only waits in the tray needs of its libraries; the rest is loaded by the
// first request, keyring call or Markdown document (the tests of those paths load them).
TEST(Application, AnIdleProgramHasNotLoadedTheNetworkKeyringOrMarkdownLibraries) {
    RunningApplication app(qEnvironmentVariable("DISPLAY"));
    ASSERT_TRUE(app.startedAndStillRunningAfter(3000)) << app.output().toStdString();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString mapped = QString::fromUtf8(maps.readAll());
    // Guards the checks below, which would all pass on an empty or wrong map.
    ASSERT_TRUE(mapped.contains(QStringLiteral("libQt6Widgets"))) << "the maps of the program were read";
    for (const char* library : {"libQt6Network", "libQt6WebSockets", "libparlavinetto-network", "libsecret-1",
                                "libgio-2.0", "libcmark-gfm"}) {
        EXPECT_FALSE(mapped.contains(QLatin1String(library))) << library;
    }
}

TEST(Application, KeepsRunningWithoutAStatusArea) {
    // Declared before the application, so it is destroyed after it and the display outlives its
    // client.
    BareXServer server;
    ASSERT_TRUE(server.ready());
    RunningApplication app(server.display());
    const bool running = app.startedAndStillRunningAfter(3000);
    const QString output = app.output();
    EXPECT_TRUE(running) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("No status area is running"))) << output.toStdString();
}

} // namespace
