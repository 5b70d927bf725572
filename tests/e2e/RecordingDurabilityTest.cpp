// The real application's recordings under faults: killed while it records, asked to quit while
// it records (by a logout's SIGTERM, or by the status menu's Quit), and recording onto a disk that
// fills up. What the user has spoken is in output.wav as far as the disk lets it be, and a disk that
// is full is said out loud.

#include "Core/AppFolders.h"
#include "Core/AppSwitches.h"
#include "Core/AudioDuration.h"
#include "Models/ModelManager.h"
#include "support/AccessibleTexts.h"
#include "support/DesktopSession.h"
#include "support/DictationRig.h"
#include "support/RunningApp.h"
#include "support/SmallTmpfs.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

QString recordingsFolder() {
    return TestEnvironment::documentsFolder() + QStringLiteral("/parlavinetto/recordings");
}

// output.wav of the one recording folder, or empty while there is none.
QString recordedWav() {
    const QDir recordings(recordingsFolder());
    const QStringList folders = recordings.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return folders.size() == 1 ? recordings.filePath(folders.front() + QStringLiteral("/output.wav"))
                               : QString();
}

class RecordingDurabilityTest : public testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs the desktop of the test session";
        }
        QDir(recordingsFolder()).removeRecursively();
        AppSwitches::completedOnboarding.write(true);
        const auto small = ModelManager().getVoiceModel(QStringLiteral("small"));
        ASSERT_TRUE(small);
        ASSERT_TRUE(DictationRig::installWhisperModel(*small));
    }

    // Starts the application and a recording by URL.
    void startRecording(RunningApp& app) {
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(app.waitForLine(RunningApp::loggedLine(QStringLiteral("Launch finished")), 60s))
            << app.output().toStdString();
        // The input devices are listed shortly after launching; a start before that finds none.
        ASSERT_TRUE(TestEnvironment::waitUntil(
            [&] { return app.output().contains(QStringLiteral("Updating to default device")); }, 30s))
            << app.output().toStdString();
        EXPECT_EQ(app.runAgain({QStringLiteral("parlavinetto://record")}), 0);
        ASSERT_TRUE(
            app.waitForLine(RunningApp::loggedLine(QStringLiteral("Status image IconRecording")), 120s))
            << app.output().toStdString();
    }

    // Starts the application and records for `time`; how much audio output.wav holds then.
    std::int64_t recordFor(RunningApp& app, std::chrono::milliseconds time) {
        startRecording(app);
        if (HasFatalFailure()) {
            return 0;
        }
        waitFor(time);
        return audioDurationMilliseconds(recordedWav());
    }

    // Records for `time`, then sends the signal; how much audio output.wav held just before it.
    std::int64_t recordThenSignal(RunningApp& app, std::chrono::milliseconds time, int signalNumber) {
        const std::int64_t onDisk = recordFor(app, time);
        if (!HasFatalFailure()) {
            EXPECT_TRUE(app.sendSignal(signalNumber));
        }
        return onDisk;
    }

    // The application quit cleanly, said so, and output.wav holds more than `onDisk`.
    static void expectTheWholeRecordingSaved(RunningApp& app, std::int64_t onDisk) {
        EXPECT_EQ(app.waitForExit(60s), 0) << "quits cleanly\n" << app.output().toStdString();
        EXPECT_TRUE(app.output().contains(QStringLiteral("The recording was saved before quitting")))
            << app.output().toStdString();

        const QString wav = recordedWav();
        ASSERT_FALSE(wav.isEmpty());
        EXPECT_GT(audioDurationMilliseconds(wav), onDisk)
            << "the audio since the last checkpoint is there too";
    }

    static void waitFor(std::chrono::milliseconds time) {
        TestEnvironment::waitUntil([] { return false; }, time);
    }
};

TEST_F(RecordingDurabilityTest, AKillDuringTheFirstSecondsLeavesWhatWasRecorded) {
    RunningApp app;
    const std::int64_t onDisk = recordThenSignal(app, 4000ms, SIGKILL);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(app.waitForExit(10s), -1);

    // The file grew while the recording ran (every second), and the kill leaves it playable.
    const QString wav = recordedWav();
    ASSERT_FALSE(wav.isEmpty());
    EXPECT_GT(onDisk, 0);
    EXPECT_GE(audioDurationMilliseconds(wav), onDisk);
}

TEST_F(RecordingDurabilityTest, ALogoutDuringARecordingSavesAllOfItAndQuits) {
    RunningApp app;
    const std::int64_t onDisk = recordThenSignal(app, 3200ms, SIGTERM);
    ASSERT_FALSE(HasFatalFailure());
    expectTheWholeRecordingSaved(app, onDisk);
}

TEST_F(RecordingDurabilityTest, QuittingFromTheStatusMenuDuringARecordingSavesAllOfIt) {
    RunningApp app;
    const std::int64_t onDisk = recordFor(app, 3200ms);
    ASSERT_FALSE(HasFatalFailure());
    const int shownWindows = app.visibleWindowCount();
    ASSERT_TRUE(app.rightClickStatusIcon());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return app.visibleWindowCount() > shownWindows; }, 10s))
        << "the status icon's menu opens";
    // "Quit" is the menu's last item.
    ASSERT_TRUE(DesktopSession::pressKeys(QStringLiteral("Up")));
    ASSERT_TRUE(DesktopSession::pressKeys(QStringLiteral("Return")));
    expectTheWholeRecordingSaved(app, onDisk);
}

TEST_F(RecordingDurabilityTest, ARecordingOnAFullDiskSaysTheAudioCouldNotBeSaved) {
    QDir().mkpath(recordingsFolder());
    SmallTmpfs disk(recordingsFolder(), 48 * 1024);
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.reason().toStdString();
    }
    RunningApp app;
    // Its alert is read over the accessibility bus.
    app.setEnvironmentVariable(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    ASSERT_NO_FATAL_FAILURE(startRecording(app));
    waitFor(3000ms); // 96 KB of audio for a disk of 48
    EXPECT_EQ(app.runAgain({QStringLiteral("parlavinetto://record")}), 0);

    QStringList shown;
    const bool alerted = TestEnvironment::waitUntil(
        [&] {
            shown = accessibleTexts(app.processId());
            return shown.contains(QStringLiteral("The audio of the recording could not be saved"));
        },
        300s);
    EXPECT_TRUE(alerted) << shown.join(u'|').toStdString() << "\n" << app.output().toStdString();
    EXPECT_TRUE(shown.join(u' ').contains(QStringLiteral("No space left on device")))
        << shown.join(u'|').toStdString();

    const QString wav = recordedWav();
    ASSERT_FALSE(wav.isEmpty());
    EXPECT_GT(audioDurationMilliseconds(wav), 0) << "what fitted on the disk is kept, playable";
    EXPECT_TRUE(app.isRunning());
}

} // namespace
