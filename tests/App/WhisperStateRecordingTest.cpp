// Recording start, stop and cancel, the long-recording test, and the transcription of a file.

#include "App/WhisperState.h"
#include "Core/Alerts.h"
#include "Core/AudioDuration.h"
#include "History/HistoryManager.h"
#include "Models/Model.h"
#include "Platform/MainQueue.h"
#include "support/DictationRig.h"
#include "support/FakeSpeechClients.h"
#include "support/LogCapture.h"
#include "support/RecordingAlertPresenter.h"
#include "support/RecordingFolders.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Makes a 440 Hz sine at 16,000 samples per second, so lengths convert directly: 0.5 s gives 8000
// samples and 1.0 s gives 16,000. Its values vary, so a comparison of whole vectors also notices
// samples that are shifted or mixed.
std::vector<float> tone(double seconds) {
    std::vector<float> samples(size_t(seconds * 16000));
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.3f * float(std::sin(2.0 * M_PI * 440.0 * double(i) / 16000.0));
    }
    return samples;
}

// Every recording goes to the pre-recorded cloud request, whose double shows what it was sent.
class WhisperStateRecordingTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the client's calls, the alerts and the
    // rig's completions start from zero. The second client is null: a recording sent anywhere but
    // to the pre-recorded client would not show up in calls().
    WhisperStateRecordingTest() {
        Mode mode;
        mode.voiceModelID = Model::pvDeepgramNova2().id;
        rig.modeManager->setMode(mode);
        client = std::make_shared<FakePrerecordedSpeechClient>(Transcript{QStringLiteral("heard"), {}});
        rig.whisperState->setCloudSpeechClients(CloudSpeechClients{
            client, nullptr, [] { return Result<QString, QString>(QStringLiteral("key")); }});
        alerts = std::make_shared<RecordingAlertPresenter>();
        setAlertPresenter(alerts);
    }
    // Uninstalls the presenter before the members, and with them the fixture's reference to it,
    // are destroyed.
    ~WhisperStateRecordingTest() override { setAlertPresenter(nullptr); }

    DictationRig rig;
    std::shared_ptr<FakePrerecordedSpeechClient> client;
    std::shared_ptr<RecordingAlertPresenter> alerts;
};

} // namespace

TEST_F(WhisperStateRecordingTest, AFailedStartReturnsToReadyWithTheRecordersError) {
    rig.fakeBackend->failNextStream(
        AudioBackendError{AudioBackendError::Kind::streamFailed, QStringLiteral("busy")});
    // Moves the state away from ready first, so that ready after the failure shows a real return.
    rig.whisperState->updateState(RecordingState::initializing);
    const auto result = rig.start();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, RecorderError::Kind::audioDeviceNotAvailable);
    EXPECT_EQ(rig.whisperState->currentState(), RecordingState::ready);

    // The next start works: the failed one left nothing claimed.
    ASSERT_TRUE(rig.start());
    EXPECT_EQ(rig.whisperState->currentState(), RecordingState::recording);
}

// Two threads race to start, then two stops follow each other. Each pair must have the effect of a
// single call: one open stream, one completion, one request and one saved folder.
TEST_F(WhisperStateRecordingTest, ADoublePressStartsOneRecordingAndOneTranscription) {
    std::vector<std::thread> presses;
    rig.runInBackground([&] {
        // Either thread may win, so both results are dropped and the checks look at the outcome
        // the two share.
        std::thread first([&] { (void)rig.whisperState->startRecording(); });
        std::thread second([&] { (void)rig.whisperState->startRecording(); });
        first.join();
        second.join();
    });
    rig.settle();
    EXPECT_EQ(rig.fakeBackend->openStreamCount(), 1);
    EXPECT_EQ(rig.whisperState->currentState(), RecordingState::recording);

    rig.feed(tone(0.5));
    rig.whisperState->stopRecording();
    rig.whisperState->stopRecording();
    ASSERT_TRUE(rig.waitForCompletions(1));
    // Waiting for the first completion cannot rule out a second one. This pause gives a
    // transcription started by the extra stop time to appear.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_EQ(rig.completions(), 1);
    EXPECT_EQ(client->calls().size(), 1u);
    EXPECT_EQ(rig.savedFolders().size(), 1u);
}

TEST_F(WhisperStateRecordingTest, StopTranscribesWhatWasRecordedAndKeepsTheWholeAudio) {
    std::vector<RecordingState> states;
    QObject::connect(rig.whisperState.get(), &WhisperState::currentStateChanged,
                     [&](RecordingState state) { states.push_back(state); });
    const std::vector<float> audio = tone(1.0);
    ASSERT_TRUE(rig.recordAndStop(audio));
    ASSERT_EQ(client->calls().size(), 1u);
    EXPECT_EQ(client->calls()[0].samples.size(), audio.size());
    // The list ends at processing although the completion has been counted: finishing the
    // transcription does not by itself set the state to complete.
    EXPECT_EQ(states, (std::vector<RecordingState>{RecordingState::recording, RecordingState::processing}));

    const QString folder = rig.lastSavedFolder();
    ASSERT_FALSE(folder.isEmpty());
    // The 16,000 samples at 16 kHz make 1000 ms, and the file on disk and the metadata in memory
    // must agree on it.
    EXPECT_EQ(audioDurationMilliseconds(QDir(folder).filePath(QStringLiteral("output.wav"))), 1000);
    EXPECT_EQ(rig.whisperState->activeRecordingMetadata()->duration, 1000);
    EXPECT_EQ(rig.whisperState->resultText(), QStringLiteral("heard"));
}

TEST_F(WhisperStateRecordingTest, AQuitDuringTheTranscriptionKeepsTheRecordingToProcessAgain) {
    // Holds back the service's answer, so that the quit falls between the request and its result.
    client->hold();
    ASSERT_TRUE(rig.start());
    // Read while the recording is active; the rest of the test follows this one folder on disk.
    const QString folder = rig.recorder->activeRecordingFolderURL().value_or(QString());
    ASSERT_FALSE(folder.isEmpty());
    const QString meta = QDir(folder).filePath(QStringLiteral("meta.json"));
    EXPECT_TRUE(HistoryManager::loadRecording(folder).value().metadata.isRecording())
        << "listed from the start, so that a kill cannot hide it";
    rig.feed(tone(1.5));
    rig.whisperState->stopRecording();
    // The request has to be out before the quit, otherwise the test would cover a quit during the
    // recording's stop instead.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return client->calls().size() == 1; }));

    rig.whisperState->saveRecordingBeforeQuit();
    // The 1.5 s that were fed must be complete in the file when the call returns: nothing is
    // waited for between the save and this check.
    EXPECT_EQ(audioDurationMilliseconds(QDir(folder).filePath(QStringLiteral("output.wav"))), 1500);
    auto saved = HistoryManager::loadRecording(folder);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->metadata.isRecording()) << "completed and listed at the next start";
    EXPECT_EQ(saved->metadata.duration, 1500);
    // Keeps the exact bytes after the save. Comparing them again at the end catches a late rewrite
    // even if the changed field is one that this test does not look at.
    const QByteArray metaBytes = [&] {
        QFile file(meta);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    // The service answers after all: nothing is written over the recording, nothing delivered.
    client->release();
    // Gives the late answer time to reach the code that would save and deliver it, since the
    // checks below are about things that must not happen.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(500));
    rig.settle();
    EXPECT_EQ(rig.completions(), 0);
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("result.txt"))));
    QFile file(meta);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), metaBytes);
    EXPECT_TRUE(rig.savedFolders().empty());
    EXPECT_TRUE(alerts->shown().empty());
}

// With nothing recorded, the request still carries one sample of value zero instead of an empty
// vector, and the dictation completes and is saved like any other.
TEST_F(WhisperStateRecordingTest, AnEmptyRecordingIsTranscribedAsOneSilentSample) {
    LogCapture log;
    ASSERT_TRUE(rig.recordAndStop({}));
    EXPECT_TRUE(log.contains(QStringLiteral("No samples found in the recording")));
    ASSERT_EQ(client->calls().size(), 1u);
    EXPECT_EQ(client->calls()[0].samples, std::vector<float>{0.0f});
    EXPECT_EQ(rig.savedFolders().size(), 1u);
}

TEST_F(WhisperStateRecordingTest, SystemAudioSwitchedOnDuringTheRecordingMixesNothingIn) {
    ASSERT_TRUE(rig.start());
    const std::vector<float> audio = tone(0.5);
    rig.feed(audio);
    // Changes a copy of the active mode, so system audio is the one setting that differs from the
    // mode the recording started with.
    Mode mode = rig.modeManager->activeMode();
    mode.useSystemAudio = true;
    rig.modeManager->setMode(mode);
    rig.whisperState->stopRecording();
    ASSERT_TRUE(rig.waitForCompletions(1));
    ASSERT_EQ(client->calls().size(), 1u);
    // Compares the samples and not just their number, because mixing could change the values and
    // keep the length.
    EXPECT_EQ(client->calls()[0].samples, audio);
}

TEST_F(WhisperStateRecordingTest, CancelWhileRecordingThrowsTheRecordingAwayAndReturnsToReady) {
    ASSERT_TRUE(rig.start());
    rig.feed(tone(0.5));
    // Stands in for text shown during the dictation, so that the empty text after the cancel is a
    // change and not the starting value.
    rig.whisperState->setResultText(QStringLiteral("live text"));
    rig.settle();
    ASSERT_TRUE(rig.runInBackground([&] { rig.whisperState->cancelRecording(); }));
    rig.settle();
    EXPECT_EQ(rig.whisperState->currentState(), RecordingState::ready);
    EXPECT_EQ(rig.whisperState->resultText(), QString());
    EXPECT_TRUE(rig.whisperState->isUnloadScheduled());
    // A completion that slipped past the cancel would come later, so the absence of one is checked
    // after a pause.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_EQ(rig.completions(), 0);
    EXPECT_TRUE(client->calls().empty());
    EXPECT_TRUE(rig.savedFolders().empty());

    // A stop after the cancel has nothing to stop.
    rig.whisperState->stopRecording();
    rig.settle();
    EXPECT_EQ(rig.whisperState->currentState(), RecordingState::ready);
}

// Without a running recording there is nothing to throw away, so the state must stay as it was,
// complete included. The unload is scheduled all the same.
TEST_F(WhisperStateRecordingTest, CancelInAnyOtherStateOnlySchedulesTheUnload) {
    for (RecordingState state :
         {RecordingState::ready, RecordingState::processing, RecordingState::complete}) {
        rig.whisperState->updateState(state);
        rig.settle();
        rig.whisperState->cancelRecording(); // on the main thread, as the dictation control does
        rig.settle();
        EXPECT_EQ(rig.whisperState->currentState(), state);
        EXPECT_TRUE(rig.whisperState->isUnloadScheduled());
        // Removes the timer again, so that the next pass sees one set by its own cancel.
        rig.whisperState->prepareForNewRecording();
    }
}

TEST_F(WhisperStateRecordingTest, ALongRecordingIsOneOfMoreThanThirtySecondsWhileRecording) {
    // The injected clock counts milliseconds and lets the test jump in time. It is atomic because
    // the clock function may be called from another thread.
    std::atomic<std::int64_t> clock = 1'000'000;
    rig.whisperState->setClock([&] { return clock.load(); });
    EXPECT_FALSE(rig.whisperState->isLongRecording()); // before any recording

    ASSERT_TRUE(rig.start());
    struct Case {
        std::int64_t elapsed;
        bool expected;
    };
    // The limit is exclusive: 30,000 ms is not yet long, 30,001 ms is.
    for (const Case& c : {Case{0, false}, Case{30'000, false}, Case{30'001, true}, Case{120'000, true}}) {
        clock = 1'000'000 + c.elapsed;
        EXPECT_EQ(rig.whisperState->isLongRecording(), c.expected) << c.elapsed;
    }
    // The clock still stands 120 s after the start, so false here comes from the state and not
    // from the time.
    rig.whisperState->updateState(RecordingState::processing);
    rig.settle();
    EXPECT_FALSE(rig.whisperState->isLongRecording());
    // Puts the state back so that the cancel takes the path for a running recording; the recorder
    // itself was not stopped in between.
    rig.whisperState->updateState(RecordingState::recording);
    rig.settle();

    // Past the threshold a cancel still throws the recording away (the confirmation is the
    // dictation control's).
    ASSERT_TRUE(rig.runInBackground([&] { rig.whisperState->cancelRecording(); }));
    rig.settle();
    EXPECT_EQ(rig.whisperState->currentState(), RecordingState::ready);
    EXPECT_FALSE(rig.whisperState->isLongRecording());
    EXPECT_TRUE(client->calls().empty());
    EXPECT_EQ(rig.completions(), 0);
}

TEST_F(WhisperStateRecordingTest, AFileIsTranscribedInANewFolderAsAPrerecordedRequest) {
    Mode mode = rig.modeManager->activeMode();
    // Live output is switched on to show that a file ignores it: the request must still reach the
    // pre-recorded client, the only one that is set.
    mode.realtimeOutput = true;
    rig.modeManager->setMode(mode);
    // Text from an earlier dictation must be replaced by the file's result, not kept or added to.
    rig.whisperState->setResultText(QStringLiteral("left over"));
    rig.settle();
    const QString file = DictationRig::writeAudioFile(tone(0.5));
    ASSERT_FALSE(file.isEmpty());
    ASSERT_TRUE(rig.runInBackground([&] { rig.whisperState->transcribeFile(file); }));
    ASSERT_TRUE(rig.waitForCompletions(1));
    ASSERT_EQ(client->calls().size(), 1u);
    EXPECT_EQ(client->calls()[0].samples.size(), 8000u);
    EXPECT_EQ(rig.whisperState->resultText(), QStringLiteral("heard"));
    const QString folder = rig.lastSavedFolder();
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("output.wav"))));
    EXPECT_EQ(rig.whisperState->activeRecordingMetadata()->rawResult, QStringLiteral("heard"));
}

TEST_F(WhisperStateRecordingTest, AFileIsReadOffTheMainThread) {
    std::atomic<int> readsOnTheMainThread = 0;
    // The callback receives the audio as the file is read, and the thread it runs on tells where
    // the reading takes place. The counter is atomic because that thread need not be the test's.
    rig.recorder->setMicrophoneBufferCallback([&](const std::vector<float>&, const PcmBufferPtr&) {
        readsOnTheMainThread += MainQueue::isMainThread() ? 1 : 0;
    });
    const QString file = DictationRig::writeAudioFile(tone(0.5));
    ASSERT_TRUE(rig.runInBackground([&] { rig.whisperState->transcribeFile(file); }));
    ASSERT_TRUE(rig.waitForCompletions(1));
    ASSERT_EQ(client->calls().size(), 1u);
    EXPECT_EQ(readsOnTheMainThread, 0);
}

TEST_F(WhisperStateRecordingTest, AFileThatCannotBeReadWholeIsAnErrorAlertAndLeavesNoFolder) {
    struct Case {
        QString path;
        QString reason;
    };
    const auto data = [](const char* file) {
        return TestEnvironment::dataPath(QStringLiteral("audio/") + QLatin1String(file));
    };
    // A valid sound file without samples, which is refused, unlike an empty microphone recording,
    // which is sent as one silent sample.
    const QString silent = DictationRig::writeAudioFile({}, QStringLiteral("silent.wav"));
    ASSERT_FALSE(silent.isEmpty());
    // The first reason follows from the announced length: 4,294,967,295 frames at 16,000 per
    // second are about 268,435 s, or 74.6 hours. Each entry holds just the start of the reason, so
    // the rest of the wording may change.
    const Case cases[] = {
        {data("flac-announcing-4294967295-frames.flac"),
         QStringLiteral("The file's header gives it 74.6 hours")},
        {data("flac-announcing-one-hour-in-43-bytes.flac"),
         QStringLiteral("The file could not be read to its end")},
        {data("flac-cut-short.flac"), QStringLiteral("The file could not be read to its end")},
        {data("wav-at-1-hz.wav"), QStringLiteral("The file's sample rate of 1 Hz is outside")},
        {silent, QStringLiteral("The file holds no audio.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Alerts pile up over the cases, so each one is measured against the count before it.
        const size_t alertsBefore = alerts->shown().size();
        ASSERT_TRUE(rig.runInBackground([&] { rig.whisperState->transcribeFile(c.path); }));
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return alerts->shown().size() == alertsBefore + 1; }));
        const auto alert = alerts->shown().back().request;
        EXPECT_EQ(alert.messageText, QStringLiteral("Could not transcribe file"));
        EXPECT_TRUE(
            alert.informativeText.startsWith(c.path + QStringLiteral(" was not transcribed. ") + c.reason))
            << alert.informativeText.toStdString();
        rig.settle();
        // A refused file must leave the state ready for the next attempt, which the following pass
        // then makes on the same rig.
        EXPECT_EQ(rig.whisperState->currentState(), RecordingState::ready);
        // The cases share the recordings folder, so a folder left by one of them fails the test at
        // once.
        EXPECT_TRUE(QDir(RecordingFolders::recordingsFolder())
                        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                        .isEmpty());
    }
    EXPECT_TRUE(client->calls().empty()) << "nothing is transcribed";
    EXPECT_EQ(rig.completions(), 0);
}

// The file is refused with an alert while the microphone recording goes on undisturbed and can
// still be stopped and transcribed afterwards.
TEST_F(WhisperStateRecordingTest, AFileIsNotTranscribedWhileARecordingRuns) {
    ASSERT_TRUE(rig.start());
    const QString file = DictationRig::writeAudioFile(tone(0.2));
    ASSERT_TRUE(rig.runInBackground([&] { rig.whisperState->transcribeFile(file); }));
    // The wait ends early once an alert is shown; the assertion on the count below decides whether
    // there was exactly one.
    TestEnvironment::waitUntil([&] { return !alerts->shown().empty(); });
    EXPECT_EQ(rig.whisperState->currentState(), RecordingState::recording);
    ASSERT_EQ(alerts->shown().size(), 1u);
    EXPECT_TRUE(client->calls().empty());

    rig.feed(tone(0.3));
    rig.whisperState->stopRecording();
    ASSERT_TRUE(rig.waitForCompletions(1));
    ASSERT_EQ(client->calls().size(), 1u);
    // Only the 0.3 s from the microphone, 4800 samples, may arrive. The file alone would give
    // 3200, and both together 8000.
    EXPECT_EQ(client->calls()[0].samples.size(), 4800u);
}
