// The real application's recordings under faults: killed while it records, asked to quit while
// it records (by a logout's SIGTERM, or by the status menu's Quit) or while a cloud service has not
// answered yet, and recording onto a disk that fills up. What the user has spoken is in output.wav
// as far as the disk lets it be, a recording cut off is in the history at the next start, and a
// disk that is full is said out loud.

#include "Core/AppFolders.h"
#include "Core/AppSwitches.h"
#include "Core/AudioDuration.h"
#include "Core/TimeUtilities.h"
#include "Models/Model.h"
#include "Models/ModelManager.h"
#include "Speech/CloudSpeechWiring.h"
#include "support/AccessibleControls.h"
#include "support/AccessibleTexts.h"
#include "support/DesktopSession.h"
#include "support/DictationRig.h"
#include "support/DictationSession.h"
#include "support/RunningApp.h"
#include "support/SmallTmpfs.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;

// Worked out anew on each call, so the clean-up in SetUp, the disks mounted over the folder and
// the search in recordedWav agree on one place.
QString recordingsFolder() {
    return TestEnvironment::documentsFolder() + QStringLiteral("/parlavinetto/recordings");
}

// output.wav of the one recording folder, or empty while there is none.
QString recordedWav() {
    // Two folders give an empty path just as none does, so a test that asserts a path also asserts
    // that exactly one recording was made. The path comes back as soon as the folder is there,
    // whether or not output.wav is in it yet.
    const QDir recordings(recordingsFolder());
    const QStringList folders = recordings.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return folders.size() == 1 ? recordings.filePath(folders.front() + QStringLiteral("/output.wav"))
                               : QString();
}

// Reads the meta.json that lies beside the given output.wav. A missing file gives JSON null and a
// half-written one a discarded value; neither is an object, and value() throws on both, so a poll
// has to ask is_object() first.
nlohmann::json metadataOf(const QString& wav) {
    QFile file(QFileInfo(wav).absolutePath() + QStringLiteral("/meta.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    return nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

// The helpers build on each other: recordThenSignal calls recordFor, which calls startRecording.
// An ASSERT leaves only the function it stands in, so each caller has to look at HasFatalFailure()
// before it goes on.
class RecordingDurabilityTest : public testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs the desktop of the test session";
        }
        // Folders left by an earlier test would make recordedWav find more than one and return
        // nothing.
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
        // The second start only hands over the URL, so its exit code says little about the
        // recording; the status image logged below tells that recording has begun.
        EXPECT_EQ(app.runAgain({QStringLiteral("parlavinetto://record")}), 0);
        ASSERT_TRUE(
            app.waitForLine(RunningApp::loggedLine(QStringLiteral("Status image IconRecording")), 120s))
            << app.output().toStdString();
    }

    // Starts the application and records for `time`; how much audio output.wav holds then.
    std::int64_t recordFor(RunningApp& app, std::chrono::milliseconds time) {
        startRecording(app);
        // The 0 returned here is no measurement. Callers check HasFatalFailure() and not the
        // number.
        if (HasFatalFailure()) {
            return 0;
        }
        waitFor(time);
        // Read while the application still records, so the value is a lower bound for what the
        // file holds later.
        return audioDurationMilliseconds(recordedWav());
    }

    // Records for `time`, then sends the signal; how much audio output.wav held just before it.
    std::int64_t recordThenSignal(RunningApp& app, std::chrono::milliseconds time, int signalNumber) {
        // Measured before the signal goes out; the other way round, audio saved because of the
        // signal would already be counted and the comparison afterwards would prove nothing.
        const std::int64_t onDisk = recordFor(app, time);
        if (!HasFatalFailure()) {
            // EXPECT and not ASSERT, because gtest's ASSERT macros cannot be used in a function
            // that returns a value.
            EXPECT_TRUE(app.sendSignal(signalNumber));
        }
        return onDisk;
    }

    // The application quit cleanly, said so, and output.wav holds more than `onDisk`.
    static void expectTheWholeRecordingSaved(RunningApp& app, std::int64_t onDisk) {
        // A clean quit gives 0, where the tests that kill the application expect -1.
        EXPECT_EQ(app.waitForExit(60s), 0) << "quits cleanly\n" << app.output().toStdString();
        EXPECT_TRUE(app.output().contains(QStringLiteral("The recording was saved before quitting")))
            << app.output().toStdString();

        const QString wav = recordedWav();
        ASSERT_FALSE(wav.isEmpty());
        // Strictly more: a quit that kept just what was already on the disk would give an equal
        // length and fail.
        EXPECT_GT(audioDurationMilliseconds(wav), onDisk)
            << "the audio since the last checkpoint is there too";
    }

    static void waitFor(std::chrono::milliseconds time) {
        // A condition that is never true makes the wait last for its whole time.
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
    // Without this check an unreadable file would pass the next line as 0 >= 0.
    EXPECT_GT(onDisk, 0);
    // Equal is enough here, since the kill may come before another piece of audio is written.
    EXPECT_GE(audioDurationMilliseconds(wav), onDisk);
}

TEST_F(RecordingDurabilityTest, ARecordingCutOffByAKillIsInTheHistoryAtTheNextStart) {
    {
        // The inner scope ends this object before the second application is started on the same
        // recordings.
        RunningApp app;
        (void)recordThenSignal(app, 3000ms, SIGKILL);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(app.waitForExit(10s), -1);
    }
    const QString wav = recordedWav();
    ASSERT_FALSE(wav.isEmpty());
    EXPECT_EQ(metadataOf(wav).value("state", ""), "recording") << "written when the recording started";

    RunningApp again;
    // The settings have to be open because the history is reached from there, by the "Recording
    // History" button pressed below.
    ASSERT_TRUE(again.startWithSettingsOpen()) << again.output().toStdString();
    const QString folder = QFileInfo(wav).absolutePath();
    // Waited for before the metadata is read again: until the recording is completed, meta.json
    // still has the state "recording".
    EXPECT_TRUE(again.waitForLine(QStringLiteral("INFO: Completed the recording cut off in ") + folder, 60s))
        << again.output().toStdString();
    const nlohmann::json completed = metadataOf(wav);
    // The key goes away altogether when a recording is completed; it is not set to another value.
    EXPECT_FALSE(completed.contains("state"));
    const std::int64_t duration = completed.value("duration", std::int64_t(0));
    EXPECT_EQ(duration, audioDurationMilliseconds(wav));
    // A missing duration reads as 0, which would equal the length of an empty file in the check
    // above.
    EXPECT_GT(duration, 0);

    // The history lists it, with its length.
    AccessibleControls controls(again.processId());
    ASSERT_TRUE(controls.press(QStringLiteral("Recording History")));
    ASSERT_TRUE(
        TestEnvironment::waitUntil([] { return RunningApp::windowIsShown(QStringLiteral("History")); }, 20s));
    // Made from the duration in the metadata, so the label looked for follows what was really
    // recorded and not a fixed length.
    const QString shownDuration = formatDuration(duration).trimmed();
    const auto listed = [&] {
        // Fetched again at each try, because the list may fill after its window has appeared.
        const QStringList texts = accessibleTexts(again.processId());
        return std::any_of(texts.begin(), texts.end(),
                           [&](const QString& text) { return text.trimmed() == shownDuration; });
    };
    EXPECT_TRUE(TestEnvironment::waitUntil(listed, 20s))
        << shownDuration.toStdString() << "\n"
        << accessibleTexts(again.processId()).join(u'|').toStdString();
}

TEST_F(RecordingDurabilityTest, ALogoutDuringARecordingSavesAllOfItAndQuits) {
    RunningApp app;
    // 3200 ms is not a whole number of seconds: with a file that grows every second, some audio is
    // likely to be still unwritten when the signal comes, and that is the part the test is about.
    const std::int64_t onDisk = recordThenSignal(app, 3200ms, SIGTERM);
    ASSERT_FALSE(HasFatalFailure());
    expectTheWholeRecordingSaved(app, onDisk);
}

TEST_F(RecordingDurabilityTest, QuittingFromTheStatusMenuDuringARecordingSavesAllOfIt) {
    RunningApp app;
    // The length is taken before the menu opens, so it stays a lower bound while the recording
    // runs on behind the menu.
    const std::int64_t onDisk = recordFor(app, 3200ms);
    ASSERT_FALSE(HasFatalFailure());
    // Other windows may be on the screen already, so the menu is recognised by the count going up
    // and not by a fixed number.
    const int shownWindows = app.visibleWindowCount();
    ASSERT_TRUE(app.rightClickStatusIcon());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return app.visibleWindowCount() > shownWindows; }, 10s))
        << "the status icon's menu opens";
    // "Quit" is the menu's last item.
    ASSERT_TRUE(DesktopSession::pressKeys(QStringLiteral("Up")));
    // Relies on Up going to the last item of a menu that has just opened. An item added below
    // "Quit" would be chosen in its place.
    ASSERT_TRUE(DesktopSession::pressKeys(QStringLiteral("Return")));
    expectTheWholeRecordingSaved(app, onDisk);
}

TEST_F(RecordingDurabilityTest, ALogoutWhileACloudServiceHasNotAnsweredQuitsAtOnceAndKeepsTheRecording) {
    DictationSession session;
    session.storeKey(speechServiceKeyAccount, QStringLiteral("dg-e2e-key"));
    FixtureHttpServer::Reply unanswered =
        FixtureHttpServer::Reply::text(200, QByteArray("{}"), "application/json");
    // Longer than the 120 s and 30 s waited below, so the answer cannot arrive while the test
    // still checks the quit.
    unanswered.delay = std::chrono::minutes(5);
    session.http.setReply("POST", "/v1/listen", unanswered);
    Mode cloud;
    cloud.voiceModelID = Model::pvDeepgramNova2().id;
    ASSERT_TRUE(session.useMode(cloud));
    const QString speech = DictationSession::speechFile(QStringLiteral("please wait for me"), "wait.wav");
    ASSERT_FALSE(speech.isEmpty());
    ASSERT_TRUE(session.launch()) << session.app().output().toStdString();
    ASSERT_TRUE(session.dictate(speech)) << session.app().output().toStdString();
    const auto asked = [&] {
        for (const auto& request : session.http.requests()) {
            // Matched by its beginning, since a query may follow the path.
            if (request.target.startsWith("/v1/listen")) {
                return true;
            }
        }
        return false;
    };
    // The signal must not go out before the service has the request, or the test would quit during
    // an earlier step.
    ASSERT_TRUE(TestEnvironment::waitUntil(asked, 120s)) << session.app().output().toStdString();

    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ASSERT_TRUE(session.app().sendSignal(SIGTERM));
    // The request's own timeout is a minute; the quit does not wait for it.
    EXPECT_EQ(session.app().waitForExit(30s), 0) << session.app().output().toStdString();
    // Printed for the reader of the log. What is checked is the 30 s limit above: a quit that sat
    // out the one-minute timeout would miss it.
    std::cout << "Exited " << sinceSignal.elapsed() << " ms after the signal\n";
    EXPECT_TRUE(session.app().output().contains(QStringLiteral("The recording was saved before quitting")))
        << session.app().output().toStdString();

    const QStringList folders = DictationSession::recordingFolders();
    ASSERT_EQ(folders.size(), 1);
    const QString wav = folders.front() + QStringLiteral("/output.wav");
    // More than a second shows that the speech is in the file, not just a header.
    EXPECT_GT(audioDurationMilliseconds(wav), 1000);
    const nlohmann::json metadata = metadataOf(wav);
    EXPECT_EQ(metadata.value("state", ""), "recording") << "listed at the next start, to be processed again";
    // The audio is complete although the state is still "recording": the length noted already
    // matches the file.
    EXPECT_EQ(metadata.value("duration", std::int64_t(0)), audioDurationMilliseconds(wav));
    EXPECT_FALSE(QFile::exists(folders.front() + QStringLiteral("/result.txt")));
}

TEST_F(RecordingDurabilityTest, ARecordingOnAFullDiskSaysTheAudioCouldNotBeSaved) {
    // SetUp has removed the folder, and the small disk needs it as its mount point.
    QDir().mkpath(recordingsFolder());
    SmallTmpfs disk(recordingsFolder(), 48 * 1024);
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.reason().toStdString();
    }
    // Declared after the disk and so destroyed before it.
    RunningApp app;
    // Its alert is read over the accessibility bus.
    app.setEnvironmentVariable(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    ASSERT_NO_FATAL_FAILURE(startRecording(app));
    // At 32 KB a second the disk is full after about 1.5 s, halfway through the wait.
    waitFor(3000ms); // 96 KB of audio for a disk of 48
    // The same URL that started the recording now stops it.
    EXPECT_EQ(app.runAgain({QStringLiteral("parlavinetto://record")}), 0);

    // Kept outside the condition, so that the checks and failure messages below see the texts of
    // the last try.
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

TEST_F(RecordingDurabilityTest, ADiskThatFillsIsToldWhileRecordingAndTheRecordingIsWrittenOnceThereIsRoom) {
    QDir().mkpath(recordingsFolder());
    // At 32 KB a second this would hold about 128 s of audio, so the disk does not fill by
    // recording but at the moment the test calls fill().
    SmallTmpfs disk(recordingsFolder(), 4 * 1024 * 1024);
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.reason().toStdString();
    }
    RunningApp app;
    app.showToAccessibility();
    ASSERT_NO_FATAL_FAILURE(startRecording(app));
    waitFor(1500ms);
    ASSERT_TRUE(disk.fill());

    // Told while it records: an alert, and the recording window says so.
    QStringList shown;
    const bool alerted = TestEnvironment::waitUntil(
        [&] {
            shown = accessibleTexts(app.processId());
            return shown.contains(QStringLiteral("The audio of the recording could not be saved"));
        },
        60s);
    EXPECT_TRUE(alerted) << shown.join(u'|').toStdString() << "\n" << app.output().toStdString();
    // Looks at the texts last stored in `shown` and fetches none itself; whoever polls with it has
    // to refresh them first.
    const auto windowSays = [&] {
        return std::any_of(shown.begin(), shown.end(), [](const QString& text) {
            return text.startsWith(QStringLiteral("Not saved to disk: No space left on device"));
        });
    };
    // Uses the same reading that showed the alert, so both messages are on the screen together.
    EXPECT_TRUE(windowSays()) << shown.join(u'|').toStdString();
    // This line belongs to the stop. Its absence shows that the alert came while the recording was
    // still running.
    EXPECT_FALSE(app.output().contains(RunningApp::loggedLine(QStringLiteral("Writing wave file"))))
        << "before the stop";
    waitFor(1500ms);
    EXPECT_EQ(app.runAgain({QStringLiteral("parlavinetto://record")}), 0);

    // Room again: all of the recording reaches the disk, with its text and metadata.
    waitFor(2000ms);
    // The disk is still full when the recording stops and for two seconds after, so the audio must
    // be kept and written later without another request from the user.
    disk.release();
    const QString wav = recordedWav();
    ASSERT_FALSE(wav.isEmpty());
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] {
            // is_object() comes first because contains() is false on JSON null: a missing
            // meta.json would otherwise pass as a completed one.
            const nlohmann::json metadata = metadataOf(wav);
            return metadata.is_object() && !metadata.contains("state") &&
                   QFile::exists(QFileInfo(wav).absolutePath() + QStringLiteral("/result.txt"));
        },
        240s))
        << app.output().toStdString();
    // The recording ran for at least 1500 ms before the disk was filled and 1500 ms after the
    // alert, 3000 together; 2500 leaves some slack, while the first part alone would be far too
    // short.
    EXPECT_GE(audioDurationMilliseconds(wav), 2500) << "what was recorded while the disk was full too";
    EXPECT_EQ(metadataOf(wav).value("duration", std::int64_t(0)), audioDurationMilliseconds(wav));
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] {
            // Refreshed here because windowSays reads the stored texts.
            shown = accessibleTexts(app.processId());
            return !windowSays();
        },
        30s))
        << "the window no longer says so";
    EXPECT_TRUE(app.isRunning());
}

} // namespace
