// The real application given broken and hostile input, as a user or another program could hand it
// over: an audio file that cannot be read whole, a speech model file whisper.cpp would abort on,
// links that only look like the application's own, and a start without a runtime folder. Each
// time the application says what went wrong, or does nothing it should not, and lives on.

#include "Core/AppSwitches.h"
#include "Models/ModelManager.h"
#include "support/DesktopSession.h"
#include "support/DictationRig.h"
#include "support/RunningApp.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The alerts' windows are titled with the application's name.
bool alertIsShown() {
    return RunningApp::windowIsShown(QStringLiteral("parlavinetto"));
}

// A started application whose launch has finished.
void launch(RunningApp& app) {
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForLine(RunningApp::loggedLine(QStringLiteral("Launch finished")), 60s))
        << app.output().toStdString();
}

TEST(HostileInput, AnAudioFileThatCannotBeReadWholeIsAnAlert) {
    AppSwitches::completedOnboarding.write(true);
    const auto small = ModelManager().getVoiceModel(QStringLiteral("small"));
    ASSERT_TRUE(small);
    ASSERT_TRUE(DictationRig::installWhisperModel(*small));
    RunningApp app;
    launch(app);

    // 43 bytes whose header announces 4,294,967,295 frames.
    const QString file =
        TestEnvironment::dataPath(QStringLiteral("audio/flac-announcing-4294967295-frames.flac"));
    EXPECT_EQ(app.runAgain({file}), 0);
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] {
            return app.output().contains(
                QStringLiteral("ERROR: Not a readable audio file, not transcribed: ") + file +
                QStringLiteral(": The file's header gives it 74.6 hours; at most 4 "
                               "hours can be transcribed at once."));
        },
        120s))
        << app.output().toStdString();
    EXPECT_TRUE(TestEnvironment::waitUntil(alertIsShown, 20s));
    EXPECT_TRUE(app.isRunning());
    EXPECT_TRUE(DesktopSession::finishedRecordings().isEmpty());
}

TEST(HostileInput, AModelFileWhisperCppWouldAbortOnIsNotLoaded) {
    AppSwitches::completedOnboarding.write(true);
    const auto small = ModelManager().getVoiceModel(QStringLiteral("small"));
    ASSERT_TRUE(small);
    WhisperModelShape broken;
    broken.heads = 3; // does not divide the width of 16
    ASSERT_TRUE(DictationRig::installWhisperModel(*small, broken));
    RunningApp app;
    launch(app);

    EXPECT_EQ(app.runAgain({QStringLiteral("parlavinetto://record")}), 0);
    EXPECT_TRUE(app.waitForLine(RunningApp::loggedLine(QStringLiteral(
                                    "Not a usable whisper.cpp model: 3 attention heads for a width of 16")),
                                120s))
        << app.output().toStdString();
    EXPECT_TRUE(TestEnvironment::waitUntil(alertIsShown, 20s));
    TestEnvironment::waitUntil([] { return false; }, 2s);
    EXPECT_TRUE(app.isRunning()) << app.output().toStdString();
}

TEST(HostileInput, LinksCountOnlyWhenTheyAreTheApplicationsOwn) {
    AppSwitches::completedOnboarding.write(true);
    RunningApp app;
    launch(app);

    // The scheme in the middle of a link is no action of the application.
    EXPECT_EQ(app.runAgain({QStringLiteral("recordparlavinetto://")}), 0);
    EXPECT_TRUE(
        app.waitForLine(RunningApp::loggedLine(QStringLiteral("Deeplink url: recordparlavinetto://")), 20s))
        << app.output().toStdString();
    // A mode that does not exist does not drop the link after it.
    EXPECT_EQ(app.runAgain({QStringLiteral("parlavinetto://mode?key=missing"),
                            QStringLiteral("parlavinetto://settings")}),
              0);
    EXPECT_TRUE(app.waitForSequence(
        {RunningApp::loggedLine(QStringLiteral("Couldn't find mode (missing) on deeplink switch")),
         RunningApp::loggedLine(QStringLiteral("Deeplink: Opening settings"))},
        20s))
        << app.output().toStdString();
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [] { return RunningApp::windowIsShown(QStringLiteral("Settings")); }, 20s));
    EXPECT_FALSE(app.output().contains(QStringLiteral("Deeplink: Toggling record")));
}

TEST(HostileInput, WithoutARuntimeFolderOtherStartsMeetInAFolderOfTheUsersOwn) {
    AppSwitches::completedOnboarding.write(true);
    const QString temporary = TestEnvironment::home() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(temporary));
    RunningApp app;
    app.setEnvironmentVariable(QStringLiteral("XDG_RUNTIME_DIR"), std::nullopt);
    app.setEnvironmentVariable(QStringLiteral("TMPDIR"), temporary);
    launch(app);

    const QString folder = temporary + QStringLiteral("/parlavinetto-%1").arg(getuid());
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, mode_t(0700));
    EXPECT_EQ(status.st_uid, getuid());
    EXPECT_FALSE(QDir(folder).entryList(QDir::System | QDir::NoDotAndDotDot).isEmpty())
        << "the socket is there";

    EXPECT_EQ(app.runAgain({QStringLiteral("parlavinetto://settings")}), 0);
    EXPECT_TRUE(app.waitForLine(RunningApp::loggedLine(QStringLiteral("Deeplink: Opening settings")), 20s))
        << app.output().toStdString();
}

} // namespace
