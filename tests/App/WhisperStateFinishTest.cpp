// Finishing a dictation: result.txt, meta.json and recordingSaved, and every failure path that
// must still end the dictation.

#include "App/WhisperState.h"
#include "Core/Alerts.h"
#include "Core/AppFolders.h"
#include "Core/AudioDuration.h"
#include "Models/Model.h"
#include "support/DictationRig.h"
#include "support/FakeSpeechClients.h"
#include "support/LogCapture.h"
#include "support/RecordingAlertPresenter.h"
#include "support/SmallTmpfs.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// A file that can't be opened and a file with nothing in it both read as an empty array, so a test
// that must tell them apart also needs QFile::exists.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The last argument turns parse exceptions off: a missing or broken meta.json gives a discarded
// value instead of throwing, and is_object() on it is false. The ordered type keeps the keys in
// the order they have in the file.
nlohmann::ordered_json readMeta(const QString& folder) {
    const QByteArray bytes = readFile(QDir(folder).filePath(QStringLiteral("meta.json")));
    return nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

// Returns the top-level keys in file order, which works only because ordered_json keeps them that
// way. The plain json type would sort them by name and hide a change of order.
std::vector<std::string> keysOf(const nlohmann::ordered_json& json) {
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) {
        keys.push_back(it.key());
    }
    return keys;
}

// GoogleTest builds a new fixture for each test, so counts such as savedFolders() and
// completions() start over with a new rig. The alert presenter is set outside the fixture, so the
// destructor has to unset it.
class WhisperStateFinishTest : public ::testing::Test {
protected:
    // The voice model is a cloud one, so transcription goes through the speech client a test
    // installs and no local model has to be loaded. Tests that change a field of mode afterwards
    // call setMode again.
    WhisperStateFinishTest() {
        mode.voiceModelID = Model::pvDeepgramNova2().id;
        mode.name = QStringLiteral("Notes");
        rig.modeManager->setMode(mode);
        alerts = std::make_shared<RecordingAlertPresenter>();
        setAlertPresenter(alerts);
    }
    ~WhisperStateFinishTest() override { setAlertPresenter(nullptr); }

    // Takes either a Transcript or a fail(...) value and makes it the answer of a new fake client.
    // The client is kept in the fixture so that a test can look at its calls. Run it before the
    // dictation stops, because the request is made while finishing.
    void answerWith(Result<Transcript, QString> answer) {
        client = std::make_shared<FakePrerecordedSpeechClient>(std::move(answer));
        // The key lookup succeeds here, so the outcome of the dictation depends on the scripted
        // answer alone.
        rig.whisperState->setCloudSpeechClients(CloudSpeechClients{
            client, nullptr, [] { return Result<QString, QString>(QStringLiteral("key")); }});
    }

    Mode mode;
    DictationRig rig;
    std::shared_ptr<FakePrerecordedSpeechClient> client;
    std::shared_ptr<RecordingAlertPresenter> alerts;
};

} // namespace

TEST_F(WhisperStateFinishTest, AFinishedDictationLeavesItsFilesAndIsAnnouncedOnce) {
    // With this setting a spoken punctuation word becomes its sign: "hello comma world" must come
    // out as "hello, world". That makes the raw and the finished text differ, so the checks below
    // can tell them apart.
    mode.literalPunctuation = true;
    rig.modeManager->setMode(mode);
    answerWith(Transcript{QStringLiteral("hello comma world"),
                          {RecordingSegment{QStringLiteral("hello"), 0.0f, 0.5f, 0.9f, std::nullopt}}});
    ASSERT_TRUE(rig.recordAndStop(SpeechSamples::tone(0.5, 440.0, 0.3f)));
    // The condition never holds, so this waits the full 200 ms. A second announcement of the same
    // dictation would have that time to arrive before the count is checked.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(200));

    ASSERT_EQ(rig.savedFolders().size(), 1u);
    const QString folder = rig.lastSavedFolder();
    EXPECT_TRUE(folder.contains(QStringLiteral("/recordings/")));
    EXPECT_EQ(readFile(QDir(folder).filePath(QStringLiteral("result.txt"))), QByteArray("hello, world"));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("output.wav"))));
    EXPECT_EQ(rig.whisperState->resultText(), QStringLiteral("hello, world"));

    const auto meta = readMeta(folder);
    ASSERT_TRUE(meta.is_object());
    // languageModelName is there because the default mode names a catalogue model; llmResult is
    // absent until a language model has answered.
    EXPECT_EQ(keysOf(meta), (std::vector<std::string>{"datetime",
                                                      "appVersion",
                                                      "modelKey",
                                                      "modelName",
                                                      "languageModelName",
                                                      "duration",
                                                      "processingTime",
                                                      "recordingDevice",
                                                      "languageSelected",
                                                      "literalPunctuationEnabled",
                                                      "translationEnabled",
                                                      "rawResult",
                                                      "result",
                                                      "realtimeEnabled",
                                                      "separateSpeakersEnabled",
                                                      "systemAudioEnabled",
                                                      "applicationContextEnabled",
                                                      "prompt",
                                                      "modeName",
                                                      "segments",
                                                      "speakers"}));
    // Both texts are kept: the service's answer as it came, and the text after the punctuation
    // words were replaced. Only the second one goes into result.txt.
    EXPECT_EQ(meta["rawResult"], "hello comma world");
    EXPECT_EQ(meta["result"], "hello, world");
    EXPECT_EQ(meta["modelKey"], "pv-deepgram-nova-2");
    EXPECT_EQ(meta["modelName"], Model::pvDeepgramNova2().displayName().toStdString());
    EXPECT_EQ(meta["languageModelName"], Model::mistral7bInstructV01().name.toStdString());
    EXPECT_EQ(meta["recordingDevice"], "mic");
    EXPECT_EQ(meta["modeName"], "Notes");
    EXPECT_EQ(meta["literalPunctuationEnabled"], true);
    EXPECT_EQ(meta["prompt"], "");
    // Milliseconds of audio: the tone of 0.5 seconds gives 500.
    EXPECT_EQ(meta["duration"], 500);
    // How long processing takes depends on the machine, so only a negative value is ruled out.
    EXPECT_GE(meta["processingTime"].get<int>(), 0);
    EXPECT_EQ(meta["segments"].size(), 1u);
    EXPECT_TRUE(meta["speakers"].empty());
}

TEST_F(WhisperStateFinishTest, AnUnknownLanguageModelIsLeftOut) {
    // An ID that the catalogue doesn't know has no name to write. The key must then be missing
    // altogether, not present with an empty value.
    mode.languageModelID = QStringLiteral("no-such-language-model");
    rig.modeManager->setMode(mode);
    answerWith(Transcript{QStringLiteral("text"), {}});
    ASSERT_TRUE(rig.recordAndStop(SpeechSamples::tone(0.2, 440.0, 0.3f)));
    EXPECT_FALSE(readMeta(rig.lastSavedFolder()).contains("languageModelName"));
}

TEST_F(WhisperStateFinishTest, TheLanguageModelsAnswerIsAddedToTheMetadataOnly) {
    // Before any recording there is no metadata to update. The call must do nothing and, above
    // all, must not create a record that a later dictation could pick up.
    rig.whisperState->updateMetadata(QStringLiteral("too early"), QStringLiteral("prompt"));
    EXPECT_FALSE(rig.whisperState->activeRecordingMetadata());

    answerWith(Transcript{QStringLiteral("draft"), {}});
    ASSERT_TRUE(rig.recordAndStop(SpeechSamples::tone(0.2, 440.0, 0.3f)));
    // An empty answer is still an answer: llmResult must appear in the file as "", which differs
    // from the missing key of a dictation that no language model has answered.
    rig.whisperState->updateMetadata(QString(), QStringLiteral("the prompt"));
    rig.whisperState->writeMetadataFile();
    const QString folder = rig.lastSavedFolder();
    const auto meta = readMeta(folder);
    EXPECT_EQ(meta["llmResult"], "");
    EXPECT_EQ(meta["prompt"], "the prompt");
    // The language model's answer must not reach result.txt, which still holds the transcript.
    EXPECT_EQ(readFile(QDir(folder).filePath(QStringLiteral("result.txt"))), QByteArray("draft"));
    // One announcement comes from finishing the dictation and one more from writing the metadata
    // again, so listeners hear of the same folder twice.
    EXPECT_EQ(rig.savedFolders().size(), 2u);
}

TEST_F(WhisperStateFinishTest, CloudFailuresStillFinishWithAnEmptyText) {
    // wire is a closure so that each setup runs in its own turn of the loop and not while the
    // table is built. An empty logged means that no log line is checked for that case.
    struct Case {
        const char* name;
        std::function<void()> wire;
        QString logged;
    };
    const std::vector<Case> cases = {
        {"request fails", [&] { answerWith(fail(QStringLiteral("status 500"))); },
         QStringLiteral("Could not transcribe audio samples with cloud provider status 500")},
        {"no key",
         [&] {
             // The client is present and only the key lookup fails, so the logged error has to be
             // the text of the key lookup.
             client = std::make_shared<FakePrerecordedSpeechClient>();
             rig.whisperState->setCloudSpeechClients(CloudSpeechClients{
                 client, nullptr,
                 [] { return Result<QString, QString>(fail(QStringLiteral("no key stored"))); }});
         },
         QStringLiteral("Could not transcribe audio samples with cloud provider no key stored")},
        {"no client", [&] { rig.whisperState->setCloudSpeechClients({}); }, QString()},
    };
    // One rig serves all the cases, so its saved folders add up: 1 after the first case, then 2,
    // then 3. Each failed dictation must add exactly one.
    int done = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.wire();
        // Created anew in each round, so a line logged for an earlier case can't satisfy the check
        // of this one.
        LogCapture log;
        ASSERT_TRUE(rig.recordAndStop(SpeechSamples::tone(0.2, 440.0, 0.3f)));
        ++done;
        const QString folder = rig.lastSavedFolder();
        EXPECT_EQ(readFile(QDir(folder).filePath(QStringLiteral("result.txt"))), QByteArray());
        EXPECT_EQ(readMeta(folder)["result"], "");
        // A failed transcription must not cost the user the audio.
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("output.wav"))));
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(log.contains(c.logged)) << log.lines().join(u'\n').toStdString();
        }
        EXPECT_EQ(rig.savedFolders().size(), size_t(done));
    }
}

TEST_F(WhisperStateFinishTest, WithoutARecordingFolderTheDictationEndsInReadyWithAnAlert) {
    answerWith(Transcript{QStringLiteral("lost?"), {}});
    // A file where the recordings folder belongs: the recorder starts without a folder.
    const auto appFolder = appFolderURL();
    ASSERT_TRUE(appFolder);
    QFile blocker(QDir(appFolder.value()).filePath(QStringLiteral("recordings")));
    // The name has to be free first: a folder at this path would make the open below fail. Opening
    // for writing and closing again then leaves an empty file in its place.
    QDir(blocker.fileName()).removeRecursively();
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(rig.start());
    rig.whisperState->stopRecording();
    // Waits for the alert and not for a completion, because this ending delivers none.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !alerts->shown().empty(); }));
    rig.settle();
    EXPECT_EQ(rig.whisperState->currentState(), RecordingState::ready);
    EXPECT_EQ(rig.completions(), 0);
    // Without a folder nothing may be sent to the service, so the prepared answer is never asked
    // for.
    EXPECT_TRUE(client->calls().empty());
    // Frees the path again, so that a recordings folder can be created there.
    blocker.remove();
}

TEST_F(WhisperStateFinishTest, UnwritableResultFilesAreLoggedAndTheTextStillDelivered) {
    answerWith(Transcript{QStringLiteral("kept"), {}});
    // Started and stopped by hand instead of with recordAndStop, because the folder has to be
    // tampered with while the recording runs.
    ASSERT_TRUE(rig.start());
    rig.feed(SpeechSamples::tone(0.2, 440.0, 0.3f));
    const QString folder = rig.recorder->activeRecordingFolderURL().value_or(QString());
    // Stops the test before it changes anything on disk: QDir takes an empty path as the current
    // directory, and the remove and mkdir calls below would then work there.
    ASSERT_FALSE(folder.isEmpty());
    // Folders where the two files should go: no file can replace them, whoever runs the test. The
    // meta.json of the recording's start makes way for one.
    ASSERT_TRUE(QFile::remove(QDir(folder).filePath(QStringLiteral("meta.json"))));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("result.txt")));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("meta.json")));
    // The capture has to exist before the stop, since both writes are tried while the dictation
    // finishes.
    LogCapture log;
    rig.whisperState->stopRecording();
    ASSERT_TRUE(rig.waitForCompletions(1));

    // Completion and saving are reported separately: the completion was counted above, yet no
    // folder is announced because its files could not be written.
    EXPECT_TRUE(rig.savedFolders().empty());
    EXPECT_EQ(rig.whisperState->resultText(), QStringLiteral("kept"));
    bool resultLogged = false;
    bool metaLogged = false;
    // Only the start of each line is compared, so the details after it may vary. Every line is
    // looked at, so the order of the two messages doesn't matter.
    for (const QString& line : log.lines()) {
        resultLogged = resultLogged || line.startsWith(QStringLiteral("Error writing file: "));
        metaLogged = metaLogged || line.startsWith(QStringLiteral("Unable to write metadata file: "));
    }
    EXPECT_TRUE(resultLogged);
    EXPECT_TRUE(metaLogged);
}

namespace {

// A dictation whose recordings folder is a small disk of its own, made before the recorder's
// writer starts so that the writer sees it, transcribed by the pre-recorded double.
struct SmallDiskDictation {
    // The answer is the same transcript however much of the audio reached the disk. The
    // constructor also runs to its end when the disk could not be mounted, so a test has to ask
    // disk.mounted() before it records.
    SmallDiskDictation(qint64 bytes, const QString& transcript)
        : disk(TestEnvironment::documentsFolder() + QStringLiteral("/parlavinetto/recordings"), bytes),
          client(std::make_shared<FakePrerecordedSpeechClient>(Transcript{transcript, {}})) {
        setAlertPresenter(alerts);
        Mode mode;
        mode.voiceModelID = Model::pvDeepgramNova2().id;
        rig.modeManager->setMode(mode);
        rig.whisperState->setCloudSpeechClients(CloudSpeechClients{
            client, nullptr, [] { return Result<QString, QString>(QStringLiteral("key")); }});
    }
    ~SmallDiskDictation() { setAlertPresenter(nullptr); }

    // Members are built in this order and destroyed in reverse. The rig with its recorder is
    // therefore gone before the disk under its recordings folder is taken away.
    SmallTmpfs disk;
    std::shared_ptr<RecordingAlertPresenter> alerts = std::make_shared<RecordingAlertPresenter>();
    DictationRig rig;
    std::shared_ptr<FakePrerecordedSpeechClient> client;
};

} // namespace

TEST(WhisperStateFullDiskTest, AudioThatCannotBeSavedIsAnAlertAndTheTextIsStillDelivered) {
    // The disk holds 49152 bytes and the three seconds fed below come to about 96000, so space
    // runs out roughly halfway through the audio.
    SmallDiskDictation dictation(48 * 1024, QStringLiteral("still here"));
    // Without the mount the recording would go to the ordinary disk and never run out of room, so
    // the test is skipped with the reason.
    if (!dictation.disk.mounted()) {
        GTEST_SKIP() << dictation.disk.reason().toStdString();
    }
    DictationRig& rig = dictation.rig;
    const auto& alerts = dictation.alerts;

    ASSERT_TRUE(rig.start());
    rig.feed(SpeechSamples::tone(3.0, 440.0, 0.3f)); // 96 KB of audio
    rig.whisperState->stopRecording();
    ASSERT_TRUE(rig.waitForCompletions(1));
    rig.settle();

    EXPECT_EQ(rig.whisperState->resultText(), QStringLiteral("still here")) << "the text is delivered";
    // The alert may be shown later than the completion, so it is waited for before front() is
    // read, which needs at least one entry.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !alerts->shown().empty(); }));
    const AlertRequest alert = alerts->shown().front().request;
    EXPECT_EQ(alert.style, AlertStyle::critical);
    EXPECT_EQ(alert.messageText, QStringLiteral("The audio of the recording could not be saved"));
    EXPECT_TRUE(alert.informativeText.contains(QStringLiteral("No space left on device")))
        << alert.informativeText.toStdString();
}

TEST(WhisperStateFullDiskTest, ADiskThatFillsIsToldAtOnceAndEverythingIsWrittenOnceItHasRoom) {
    // One megabyte is ample for the whole recording: four seconds come to about 128000 bytes.
    // Space runs out only when the test calls fill().
    SmallDiskDictation dictation(1024 * 1024, QStringLiteral("kept words"));
    if (!dictation.disk.mounted()) {
        GTEST_SKIP() << dictation.disk.reason().toStdString();
    }
    DictationRig& rig = dictation.rig;
    SmallTmpfs& disk = dictation.disk;
    const auto& alerts = dictation.alerts;
    // Lets a little over a second pass, since the condition never holds. The test counts on the
    // feed after such a pause to make the recorder write to disk.
    const auto pause = [] {
        TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(1100));
    };

    ASSERT_TRUE(rig.start());
    const QString folder = rig.recorder->activeRecordingFolderURL().value_or(QString());
    ASSERT_FALSE(folder.isEmpty());
    const QString wav = QDir(folder).filePath(QStringLiteral("output.wav"));
    const QString meta = QDir(folder).filePath(QStringLiteral("meta.json"));
    EXPECT_EQ(readMeta(folder)["state"], "recording") << "meta.json is there from the start";
    rig.feed(SpeechSamples::tone(1.0, 440.0, 0.3f));
    pause();
    rig.feed(SpeechSamples::tone(1.0, 440.0, 0.3f)); // a checkpoint: all of it on disk
    // Has to hold before the disk is filled, so that the file already contains readable audio.
    // Only the first of the two seconds is required here.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return audioDurationMilliseconds(wav) >= 1000; }));

    // The disk fills while the user speaks: told at the first write that fails, before the stop.
    ASSERT_TRUE(disk.fill());
    // Each round pauses first and feeds afterwards, so that a write is due while the disk is full.
    // The two rounds add two seconds of audio that can't be stored yet.
    for (int second = 0; second < 2; ++second) {
        pause();
        rig.feed(SpeechSamples::tone(1.0, 440.0, 0.3f));
    }
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !alerts->shown().empty(); }));
    EXPECT_EQ(alerts->shown().front().request.messageText,
              QStringLiteral("The audio of the recording could not be saved"));
    EXPECT_TRUE(
        alerts->shown().front().request.informativeText.contains(QStringLiteral("No space left on device")))
        << alerts->shown().front().request.informativeText.toStdString();
    // diskProblem() keeps the cause for as long as the trouble lasts. It is checked again at the
    // end, where it has to become empty.
    EXPECT_TRUE(rig.whisperState->diskProblem().contains(QStringLiteral("No space left on device")));
    EXPECT_EQ(rig.whisperState->currentState(), RecordingState::recording) << "the recording goes on";

    rig.whisperState->stopRecording();
    ASSERT_TRUE(rig.waitForCompletions(1));
    rig.settle();
    EXPECT_EQ(rig.whisperState->resultText(), QStringLiteral("kept words")) << "the text is delivered";
    EXPECT_EQ(alerts->shown().size(), 1u) << "told once, not again at the stop";
    // The text could not be stored, so no result.txt may be left behind and the folder isn't
    // announced as saved. Both have to wait until there is room.
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("result.txt"))));
    EXPECT_TRUE(rig.savedFolders().empty());

    // Room again: the audio, the text and the metadata are written, and the history hears of it.
    disk.release();
    // The announcement is what the test waits for, because the files must be complete by then. The
    // limit is generous since the retry runs at its own pace, and the wait ends as soon as the
    // folder appears.
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return !rig.savedFolders().empty(); }, std::chrono::seconds(60)));
    // One second, one second and two rounds of one second make 4000 ms. The audio fed while the
    // disk was full must therefore have been kept and written afterwards.
    EXPECT_EQ(audioDurationMilliseconds(wav), 4000);
    EXPECT_EQ(readFile(QDir(folder).filePath(QStringLiteral("result.txt"))), QByteArray("kept words"));
    const auto written = readMeta(folder);
    EXPECT_EQ(written["result"], "kept words");
    EXPECT_EQ(written["duration"], 4000);
    // The key marks an unfinished recording: it was "recording" after the start, and the finished
    // metadata no longer has it.
    EXPECT_FALSE(written.contains("state"));
    // The problem may be cleared slightly after the folder is announced, so this waits instead of
    // checking at once.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return rig.whisperState->diskProblem().isEmpty(); }));
}
