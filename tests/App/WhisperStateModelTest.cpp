// Loading the active mode's speech model (cloud, whisper.cpp, CoreML-style engine), the
// speech-detection bridge, and the idle unload timer.

#include "App/WhisperState.h"
#include "Foundation/ErrorReporting.h"
#include "Models/Model.h"
#include "Platform/UserDefaults.h"
#include "Speech/ax/PVAudioProcessor.h"
#include "support/DictationRig.h"
#include "support/FakeSpeechClients.h"
#include "support/LogCapture.h"
#include "support/RecordingCrashReporter.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Leaves the other fields of the mode at their defaults, so that a test's outcome depends on the
// voice model ID.
Mode modeWithVoice(const QString& voiceModelID) {
    Mode mode;
    mode.voiceModelID = voiceModelID;
    return mode;
}

// The tests share one order of calls: set up the model file or engine factory, set the mode, call
// watchStates() if the states matter, then load(). The recorded states are read through states(),
// which lets outstanding changes arrive first.
class WhisperStateModelTest : public ::testing::Test {
protected:
    // The fixture keeps its own reference to the reporter, so a test can read what was captured
    // after the code under test has reported to it.
    void SetUp() override {
        reporter = std::make_shared<RecordingCrashReporter>();
        reporter->start({});
        setCrashReporter(reporter);
    }
    // Runs before the fixture's members are destroyed, so the reporter is no longer installed when
    // the rig goes.
    void TearDown() override { setCrashReporter(nullptr); }

    // Settling before the read matters: without it, a state change still on its way would be
    // missing from the returned list.
    std::vector<RecordingState> states() {
        rig.settle();
        return seen;
    }

    // Runs loadModel() as a background task and hands back its result. The background call writes
    // the local result, so its completion is expected before the value is used.
    Result<void, WhisperStateError> load() {
        Result<void, WhisperStateError> result;
        EXPECT_TRUE(rig.runInBackground([&] { result = rig.whisperState->loadModel(); }));
        return result;
    }

    // The active mode runs on the on-device engine, which the factory hands out each time.
    std::shared_ptr<FakeAxEngine> useAxEngine() {
        // One engine serves every call of the factory. Its counters therefore add up over several
        // loads, and a reload gets the same object again, which the test of a late unload relies
        // on.
        auto engine = std::make_shared<FakeAxEngine>();
        // The factory holds the engine by value, so it still works after this helper has returned.
        rig.whisperState->setAxEngineFactory(
            [engine](const AxEngineSettings&) -> Result<std::shared_ptr<AxEngine>, QString> {
                return std::shared_ptr<AxEngine>(engine);
            });
        rig.modeManager->setMode(modeWithVoice(Model::axSmallEn().id));
        return engine;
    }

    void watchStates() {
        // Drains changes caused by the setup before connecting, so the list starts with the first
        // change made by the load.
        rig.settle();
        QObject::connect(rig.whisperState.get(), &WhisperState::currentStateChanged,
                         [this](RecordingState state) { seen.push_back(state); });
    }

    std::shared_ptr<RecordingCrashReporter> reporter;
    DictationRig rig;
    std::vector<RecordingState> seen;
};

} // namespace

// A cloud model has no file to open, yet the load still records its ID as loaded. That is why
// isActiveModelLoaded() is true while there is no whisper context.
TEST_F(WhisperStateModelTest, CloudModelLoadsNothing) {
    rig.modeManager->setMode(modeWithVoice(Model::pvDeepgramNova2().id));
    watchStates();
    ASSERT_TRUE(load());
    EXPECT_EQ(rig.whisperState->loadedModel(), Model::pvDeepgramNova2().id);
    EXPECT_FALSE(rig.whisperState->hasWhisperContext());
    EXPECT_TRUE(rig.whisperState->isActiveModelLoaded());
    // A successful load stops at initializing; ready in this list would mean that the load had
    // taken the path for failures.
    EXPECT_EQ(states(), std::vector<RecordingState>{RecordingState::initializing});
}

// No model file is installed, so the load fails at locating it. This error is kept apart from
// couldNotLoadModel, which stands for a file that is present but unusable and which does write a
// log line.
TEST_F(WhisperStateModelTest, MissingWhisperFileFailsWithoutALogLineAndReturnsToReady) {
    rig.modeManager->setMode(modeWithVoice(Model::small().id));
    watchStates();
    LogCapture log;
    const auto result = load();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), WhisperStateError::couldNotLocateModel);
    EXPECT_EQ(states(), (std::vector<RecordingState>{RecordingState::initializing, RecordingState::ready}));
    EXPECT_FALSE(rig.whisperState->isActiveModelLoaded());
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("Failed to load model"))) << line.toStdString();
    }
}

// The on-device counterpart of the cloud test: here a context must exist after the load, and the
// state again stays at initializing for the caller to move on.
TEST_F(WhisperStateModelTest, WhisperModelLoadsAndStaysInitializing) {
    ASSERT_TRUE(DictationRig::installWhisperModel(Model::small()));
    rig.modeManager->setMode(modeWithVoice(Model::small().id));
    watchStates();
    ASSERT_TRUE(load());
    EXPECT_TRUE(rig.whisperState->hasWhisperContext());
    EXPECT_TRUE(rig.whisperState->isActiveModelLoaded());
    EXPECT_EQ(states(), std::vector<RecordingState>{RecordingState::initializing});
}

// The loaded ID is that of the fallback, not the one stored in the mode. isActiveModelLoaded()
// must apply the same fallback, or it would compare small with no-such-model and report false.
TEST_F(WhisperStateModelTest, UnknownModelFallsBackToSmall) {
    ASSERT_TRUE(DictationRig::installWhisperModel(Model::small()));
    rig.modeManager->setMode(modeWithVoice(QStringLiteral("no-such-model")));
    ASSERT_TRUE(load());
    EXPECT_EQ(rig.whisperState->loadedModel(), Model::small().id);
    EXPECT_TRUE(rig.whisperState->isActiveModelLoaded());
}

TEST_F(WhisperStateModelTest, BrokenWhisperFileIsReportedAndReturnsToReady) {
    const QString path = Model::small().localURL();
    // The folder may not exist yet, and QFile does not create missing folders when it opens a
    // file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file sits where the model is looked up, so locating it succeeds and the failure comes
    // from reading its content.
    file.write("not a model at all");
    // Closing flushes the text to disk before the load opens the same path.
    file.close();
    rig.modeManager->setMode(modeWithVoice(Model::small().id));
    watchStates();
    LogCapture log;
    const auto result = load();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), WhisperStateError::couldNotLoadModel);
    EXPECT_EQ(states(), (std::vector<RecordingState>{RecordingState::initializing, RecordingState::ready}));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to load model small")));
    EXPECT_FALSE(reporter->captured().empty());
    // A failed load must not leave an ID behind, or the model would count as loaded without a
    // usable context.
    EXPECT_FALSE(rig.whisperState->loadedModel());
}

// Each load adds one condition: first neither holds, then turbo is on, then the detection model is
// there too. The whisper model is already loaded from the second call on, so a repeated load still
// has to decide about speech detection anew.
TEST_F(WhisperStateModelTest, SpeechDetectionOnlyWithTurboAndADownloadedModel) {
    ASSERT_TRUE(DictationRig::installWhisperModel(Model::small()));
    rig.modeManager->setMode(modeWithVoice(Model::small().id));

    ASSERT_TRUE(load());
    EXPECT_FALSE(rig.whisperState->hasSpeechDetection()); // turbo off

    WhisperStateSettings::enableTurboProcessing.write(true);
    ASSERT_TRUE(load());
    EXPECT_FALSE(rig.whisperState->hasSpeechDetection()); // model not downloaded

    ASSERT_TRUE(QFile::copy(QStringLiteral(PARLAVINETTO_SILERO_VAD_MODEL), Model::vadV1().localURL()));
    rig.modelManager->downloadModel(Model::vadV1()); // finds the file in place
    // A file in the right place is not enough: the load is tried once the model manager itself
    // counts the model as downloaded.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return rig.modelManager->isDownloaded(Model::vadV1()); }));
    ASSERT_TRUE(load());
    EXPECT_TRUE(rig.whisperState->hasSpeechDetection());
}

TEST_F(WhisperStateModelTest, AxEngineIsCreatedPrewarmedAndLoaded) {
    auto engine = std::make_shared<FakeAxEngine>();
    // Stays empty until the factory is called, so the assertion after the load proves the call
    // before the settings are read.
    std::optional<AxEngineSettings> asked;
    rig.whisperState->setAxEngineFactory(
        [&](const AxEngineSettings& settings) -> Result<std::shared_ptr<AxEngine>, QString> {
            asked = settings;
            return std::shared_ptr<AxEngine>(engine);
        });
    rig.modeManager->setMode(modeWithVoice(Model::axSmallEn().id));
    ASSERT_TRUE(load());
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->modelVariant, QStringLiteral("small.en"));
    EXPECT_EQ(asked->modelFolder, Model::axSmallEn().localURL());
    // The settings ask the engine for no prewarm, load or download of its own. The counts below
    // show that the two steps are called separately, once each.
    EXPECT_FALSE(asked->prewarm || asked->load || asked->download);
    // The cast gives null for a missing processor or one of another type, and the assertion then
    // ends the test before the stream type is read.
    const auto processor = std::dynamic_pointer_cast<PVAudioProcessor>(asked->audioProcessor);
    ASSERT_TRUE(processor) << "the engine listens to the recorder";
    EXPECT_EQ(processor->streamType(), StreamType::microphone);
    EXPECT_EQ(engine->prewarmCount(), 1);
    EXPECT_EQ(engine->loadCount(), 1);
    EXPECT_EQ(rig.whisperState->loadedModel(), Model::axSmallEn().id);
}

// Fails the three steps in turn. With a failing factory there is no engine to hold; when prewarm
// or load fails, the engine already exists and stays held, yet loadedModel() is empty. So
// hasAxEngine() alone does not mean that a model is ready.
TEST_F(WhisperStateModelTest, AxEngineFailuresReturnToReady) {
    struct Case {
        const char* name;
        bool factoryFails;
        std::optional<FakeAxEngine::Step> failAt;
        bool engineKept;
    };
    const std::vector<Case> cases = {
        {"factory", true, std::nullopt, false},
        {"prewarm", false, FakeAxEngine::Step::prewarm, true},
        {"load", false, FakeAxEngine::Step::load, true},
    };
    for (const Case& c : cases) {
        // Each case gets its own rig, because an engine kept by one case would spoil the check of
        // hasAxEngine() in the next.
        DictationRig local;
        auto engine = std::make_shared<FakeAxEngine>();
        // An empty optional, as in the factory case, names no step to fail.
        engine->failAt(c.failAt);
        local.whisperState->setAxEngineFactory(
            [&](const AxEngineSettings&) -> Result<std::shared_ptr<AxEngine>, QString> {
                if (c.factoryFails) {
                    return fail(QStringLiteral("no such folder"));
                }
                return std::shared_ptr<AxEngine>(engine);
            });
        local.modeManager->setMode(modeWithVoice(Model::axSmallEn().id));
        // Starts from a state other than ready, so that ready at the end shows a change made by
        // the failed load.
        local.whisperState->updateState(RecordingState::complete);
        Result<void, WhisperStateError> result;
        ASSERT_TRUE(local.runInBackground([&] { result = local.whisperState->loadModel(); }));
        local.settle();
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), WhisperStateError::couldNotLoadModel) << c.name;
        EXPECT_EQ(local.whisperState->currentState(), RecordingState::ready) << c.name;
        EXPECT_EQ(local.whisperState->hasAxEngine(), c.engineKept) << c.name;
        EXPECT_FALSE(local.whisperState->loadedModel()) << c.name;
    }
}

TEST_F(WhisperStateModelTest, UnloadTimerFiresOnceAfterTheLastSchedule) {
    // With a delay of 0.4 s, the first schedule would fire at about 400 ms. The second comes at
    // about 250 ms and moves that to about 650 ms, so the model must still be loaded at the check
    // at about 500 ms.
    UserDefaults::standard().setValue(QStringLiteral("voiceModelActiveDelay"), 0.4);
    ASSERT_TRUE(DictationRig::installWhisperModel(Model::small()));
    rig.modeManager->setMode(modeWithVoice(Model::small().id));
    ASSERT_TRUE(load());

    LogCapture log;
    rig.whisperState->scheduleModelUnloadTimer();
    // A condition that is never true turns waitUntil() into a pause of fixed length.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(250));
    rig.whisperState->scheduleModelUnloadTimer(); // used again: the delay starts over
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(250));
    EXPECT_TRUE(rig.whisperState->isActiveModelLoaded());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !rig.whisperState->loadedModel(); }));
    EXPECT_FALSE(rig.whisperState->hasWhisperContext());
    // The count compares whole lines, and one match shows that the replaced timer did not unload a
    // second time.
    EXPECT_EQ(log.lines().count(QStringLiteral("Unload voice model")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Set model unload timer: Scheduled for 0.4 seconds")));
}

// Checks the two ways to cancel one after the other on the same loaded model; the timer is
// scheduled anew in between, so the second check does not profit from the first.
TEST_F(WhisperStateModelTest, UnloadTimerIsCancelledByANewRecordingAndByALoad) {
    UserDefaults::standard().setValue(QStringLiteral("voiceModelActiveDelay"), 0.3);
    ASSERT_TRUE(DictationRig::installWhisperModel(Model::small()));
    rig.modeManager->setMode(modeWithVoice(Model::small().id));
    ASSERT_TRUE(load());

    rig.whisperState->scheduleModelUnloadTimer();
    // Lets the schedule take effect, so that the cancel has a timer to remove.
    rig.settle();
    ASSERT_TRUE(rig.whisperState->isUnloadScheduled());
    rig.whisperState->prepareForNewRecording();
    EXPECT_FALSE(rig.whisperState->isUnloadScheduled());

    rig.whisperState->scheduleModelUnloadTimer();
    rig.settle();
    ASSERT_TRUE(load());
    EXPECT_FALSE(rig.whisperState->isUnloadScheduled());
    // Longer than the delay of 0.3 s: a timer that was merely reported as cancelled would fire in
    // this time and unload the model.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_TRUE(rig.whisperState->isActiveModelLoaded());
}

TEST_F(WhisperStateModelTest, UnloadReleasesTheAxEngine) {
    const auto engine = useAxEngine();
    ASSERT_TRUE(load());
    rig.whisperState->unloadVoiceModel();
    // The loaded ID is cleared by the time unloadVoiceModel() returns, while the engine may be
    // released later and is therefore waited for.
    EXPECT_FALSE(rig.whisperState->loadedModel());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !rig.whisperState->hasAxEngine(); }));
    EXPECT_EQ(engine->unloadCount(), 1);
}

TEST_F(WhisperStateModelTest, AnUnloadThatEndsAfterANewLoadLeavesTheNewLoadsEngine) {
    const auto engine = useAxEngine();
    ASSERT_TRUE(load());
    // Keeps the engine's unload from finishing, which fixes the order the test needs: unload
    // begins, new load completes, old unload ends.
    engine->holdUnload(true);
    rig.whisperState->unloadVoiceModel();
    // A dictation starts and loads the model while the unload is still releasing it.
    ASSERT_TRUE(load());
    engine->holdUnload(false);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine->unloadCount() == 1; }));
    // The count shows that the engine's unload ended, not that the code waiting for it has run.
    // The pause gives that code time to clear the engine or the ID by mistake.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(rig.whisperState->hasAxEngine());
    EXPECT_EQ(rig.whisperState->loadedModel(), Model::axSmallEn().id);
}
