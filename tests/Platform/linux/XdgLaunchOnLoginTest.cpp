/*
 * Checks the autostart entry by its effects: the file on disk, what the switch reads back, and
 * whether the desktop's launcher can start the program from it. The fixture removes any entry left
 * over and installs a recording crash reporter before each test, so failures can be counted. The
 * tests switch the entry on over nothing, over a hidden entry and over a folder that cannot be
 * made, and read the state again after each change.
 */
#include "Platform/linux/XdgLaunchOnLogin.h"

#include "Foundation/ErrorReporting.h"
#include "support/RecordingCrashReporter.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

class XdgLaunchOnLoginTest : public testing::Test {
protected:
    void SetUp() override {
        setCrashReporter(reporter);
        // The entry's path is the same for all the tests, so one left by an earlier test would
        // make the switch read as on from the start.
        QFile::remove(XdgLaunchOnLogin::entryPath());
    }
    // The reporter is set through a free function and would outlast the fixture, so it is taken
    // out again.
    void TearDown() override { setCrashReporter(nullptr); }

    // The capture covers only what `work` prints, which keeps the output of other steps out of the
    // comparison.
    static std::string capturedStdout(const std::function<void()>& work) {
        testing::internal::CaptureStdout();
        work();
        return testing::internal::GetCapturedStdout();
    }

    std::shared_ptr<RecordingCrashReporter> reporter = std::make_shared<RecordingCrashReporter>();
};

// A program whose path holds characters the entry must quote; started, it leaves a file behind.
// (A percent sign is quoted too, see DesktopEntryFileTest, but GLib's launcher looks for the
// program before it unquotes it, so it cannot start one from such a path.)
QString writeProgram(const QString& marker) {
    const QString folder = TestEnvironment::home() + QStringLiteral("/my apps $1 \\ \"x\"");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/start me");
    QFile program(path);
    if (!program.open(QIODevice::WriteOnly)) {
        return {};
    }
    // The marker stands in single quotes for the shell, so its path must not contain one itself.
    program.write("#!/bin/sh\necho started > '" + marker.toUtf8() + "'\n");
    program.close();
    // A new file is not executable, and the launcher could not start the script without this bit.
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    return path;
}

TEST_F(XdgLaunchOnLoginTest, TheEntryStartsTheProgramFromAPathWithSpacesAndQuotes) {
    if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty()) {
        GTEST_SKIP() << "needs gio to launch a desktop entry";
    }
    const QString marker = TestEnvironment::home() + QStringLiteral("/started");
    const QString program = writeProgram(marker);
    ASSERT_FALSE(program.isEmpty());
    XdgLaunchOnLogin launch(program);
    EXPECT_FALSE(launch.isEnabled());

    launch.setEnabled(true);
    ASSERT_TRUE(launch.isEnabled());
    QProcess gio;
    gio.start(QStringLiteral("gio"), {QStringLiteral("launch"), XdgLaunchOnLogin::entryPath()});
    ASSERT_TRUE(gio.waitForFinished(10000));
    EXPECT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
    // gio may return before the script has run, so the marker is awaited rather than checked at
    // once.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return QFileInfo::exists(marker); }))
        << "the desktop's launcher ran the program the entry names";

    launch.setEnabled(false);
    EXPECT_FALSE(QFileInfo::exists(XdgLaunchOnLogin::entryPath()));
    EXPECT_FALSE(launch.isEnabled());
    EXPECT_TRUE(reporter->captured().empty());
}

TEST_F(XdgLaunchOnLoginTest, SwitchingOnReplacesAnEntryTheDesktopHid) {
    QDir().mkpath(QFileInfo(XdgLaunchOnLogin::entryPath()).absolutePath());
    QFile hidden(XdgLaunchOnLogin::entryPath());
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    // `Hidden=true` tells the desktop to treat the entry as deleted, so the file exists while the
    // switch must read as off.
    hidden.write("[Desktop Entry]\nType=Application\nExec=/old/place/parlavinetto\nHidden=true\n");
    hidden.close();
    XdgLaunchOnLogin launch(QStringLiteral("/usr/bin/parlavinetto"));
    EXPECT_FALSE(launch.isEnabled());

    launch.setEnabled(true);
    EXPECT_TRUE(launch.isEnabled());
    // Switching on twice must leave a valid entry too. The line breaks around the Exec text below
    // make it match a whole line, not part of a longer path.
    launch.setEnabled(true);
    QFile entry(XdgLaunchOnLogin::entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains("\nExec=/usr/bin/parlavinetto\n"));
}

TEST_F(XdgLaunchOnLoginTest, AFailureIsLoggedAndReportedOnceAndTheSwitchReadsTheTruth) {
    // The autostart folder cannot be made: a file stands where it belongs.
    const QString folder = QFileInfo(XdgLaunchOnLogin::entryPath()).absolutePath();
    // Order matters: the folder has to go before a file can take its name, while its parent must
    // exist for that file to be created.
    QDir(folder).removeRecursively();
    QDir().mkpath(QFileInfo(folder).absolutePath());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XdgLaunchOnLogin launch(QStringLiteral("/usr/bin/parlavinetto"));

    const std::string out = capturedStdout([&] { launch.setEnabled(true); });
    EXPECT_NE(out.find("ERROR: Failed to enable launch at login: "), std::string::npos) << out;
    EXPECT_EQ(reporter->captured().size(), 1u);
    EXPECT_FALSE(launch.isEnabled());

    const std::string quiet = capturedStdout([&] { launch.setEnabled(false); });
    EXPECT_EQ(quiet.find("Failed to disable"), std::string::npos) << "nothing to remove is no failure";
    // Takes the blocking file away, otherwise a later test could not create its entry.
    QFile::remove(folder);
}

} // namespace
