/*
 * Tests the streaming transcriber with a scripted audio source and a scripted engine, so that each
 * pass and state change can be foreseen. The parameterised tests call one loop step directly and
 * check the gate that decides between a pass and waiting. The fixture tests run the whole loop on
 * its own thread, feed it audio, and end it by stopping or cancelling. State changes arrive
 * through a callback from whichever thread makes them, which is why the record of them is kept
 * under a mutex.
 */
#include "Speech/EagerAudioStreamTranscriber.h"

#include "support/LogCapture.h"
#include "support/ScriptedAudioProcessor.h"
#include "support/ScriptedAxTranscriber.h"
#include "support/TestEnvironment.h"

#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using State = EagerAudioStreamTranscriber::State;

// One starting state and audio content for the gate, with the expected decision. New audio is
// `samples` minus `lastBufferSize`, at 16000 samples per second, and `energy` runs from oldest to
// newest.
struct GateCase {
    const char* name;
    int lastBufferSize;
    size_t samples;
    bool useVAD;
    std::vector<float> energy;
    bool passRuns;
};

class EagerLoopStep : public ::testing::TestWithParam<GateCase> {};

TEST_P(EagerLoopStep, RunsAPassOnlyForMoreThanASecondOfNewAudioWithSpeechEnergy) {
    const GateCase& c = GetParam();
    auto audio = std::make_shared<ScriptedAudioProcessor>();
    auto engine = std::make_shared<ScriptedAxTranscriber>();
    auto transcriber = std::make_shared<EagerAudioStreamTranscriber>(audio, engine, AxDecodingOptions{}, 2,
                                                                     0.3f, 20, c.useVAD);
    State state;
    state.lastBufferSize = c.lastBufferSize;
    transcriber->setState(state);
    audio->setSamples(c.samples);
    audio->setEnergy(c.energy);
    // Scripted for the waiting cases as well: a pass that should not run would then succeed and be
    // caught by the sample counts, not by a missing answer.
    engine->script({std::optional<AxResult>(resultOfWords({{" word", 0.0f}})), {}, {}});

    ASSERT_TRUE(transcriber->transcribeNewAudio());
    const State after = transcriber->state();
    if (c.passRuns) {
        // A pass receives the whole buffer, not just the new part, and the size it saw becomes the
        // base for the next comparison.
        EXPECT_EQ(engine->sampleCounts(), std::vector<size_t>{c.samples});
        EXPECT_EQ(after.lastBufferSize, int(c.samples));
        EXPECT_TRUE(after.currentText.isEmpty());
    } else {
        EXPECT_TRUE(engine->sampleCounts().empty());
        // The old size stays when waiting, so the new audio keeps adding up until it passes the
        // second.
        EXPECT_EQ(after.lastBufferSize, c.lastBufferSize);
        EXPECT_EQ(after.currentText, QStringLiteral("Waiting for speech..."));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, EagerLoopStep,
    ::testing::Values(
        GateCase{"ExactlyOneSecondWaits", 0, 16000, false, {}, false},
        GateCase{"OneSampleMoreRuns", 0, 16001, false, {}, true},
        GateCase{"WithoutVADEnergyDoesNotMatter", 0, 40000, false, std::vector<float>(25, 0.0f), true},
        GateCase{"SilenceWaits", 0, 16001, true, std::vector<float>(10, 0.1f), false},
        // 2.55 s: a window of 25 entries, of which the oldest 15 are examined.
        GateCase{"SpeechInTheOldestFifteenRuns", 0, 40800, true, speechAt(25, {14}), true},
        GateCase{"SpeechOnlyInTheNewestTenWaits", 0, 40800, true, speechAt(25, {15, 24}), false},
        // 1.25 s: 12 entries, the oldest 10 examined.
        GateCase{"TwelveEntriesExamineTen", 0, 20000, true, speechAt(12, {9}), true},
        GateCase{"TwelveEntriesIgnoreTheEleventh", 0, 20000, true, speechAt(12, {10}), false},
        GateCase{"FewerEntriesAreAllExamined", 0, 24800, true, speechAt(6, {5}), true},
        GateCase{"EnergyEqualToTheThresholdIsSilence", 0, 20000, true, speechAt(12, {0}, 0.3f), false},
        GateCase{"OlderEntriesOutsideTheWindowDoNotCount", 0, 20000, true, speechAt(30, {0}), false},
        // A new recording whose samples start again from zero waits until it has
        // grown more than a second past the old size.
        GateCase{"RestartedRecordingWaits", 48000, 20000, false, {}, false},
        GateCase{"RestartedRecordingRunsPastTheOldSize", 48000, 64001, false, {}, true}),
    [](const ::testing::TestParamInfo<GateCase>& param) { return std::string(param.param.name); });

// No samples are set, so the step takes the waiting branch, where the text may be filled in only
// if it is still empty.
TEST(EagerLoopStep, WaitingTextNeverReplacesAPartialText) {
    auto audio = std::make_shared<ScriptedAudioProcessor>();
    auto transcriber = std::make_shared<EagerAudioStreamTranscriber>(
        audio, std::make_shared<ScriptedAxTranscriber>(), AxDecodingOptions{});
    State state;
    state.currentText = QStringLiteral(" partial");
    transcriber->setState(state);
    ASSERT_TRUE(transcriber->transcribeNewAudio());
    EXPECT_EQ(transcriber->state().currentText, QStringLiteral(" partial"));
}

// Holds the scripted parts, the loop's thread and a record of every state change. A test that
// starts the loop must end it by a stop or a cancel and then call `waitForTheLoop`, since a thread
// has to be joined before it is destroyed.
class EagerStreaming : public ::testing::Test {
protected:
    void makeTranscriber(bool useVAD = false) {
        transcriber = std::make_shared<EagerAudioStreamTranscriber>(
            audio, engine, AxDecodingOptions{}, 2, 0.3f, 20, useVAD,
            [this](const State& before, const State& after) {
                std::lock_guard lock(mutex);
                // The number of capture starts is taken at the moment of the change, which lets a
                // test tell whether the change came before or after the capture began.
                changes.push_back({before, after, audio->starts()});
            });
    }

    // Runs startStreaming on a thread of its own, as the owner would.
    void startInBackground() {
        loop = std::thread([this] {
            result = transcriber->startStreaming();
            // Set after `result` is stored, so a test that has seen the flag and joined the thread
            // can read the result without a lock.
            finished = true;
        });
    }
    void waitForTheLoop() {
        ASSERT_TRUE(
            TestEnvironment::waitUntil([this] { return finished.load(); }, std::chrono::milliseconds(5000)));
        loop.join();
    }

    struct Change {
        State before;
        State after;
        int capturesStarted;
    };

    std::shared_ptr<ScriptedAudioProcessor> audio = std::make_shared<ScriptedAudioProcessor>();
    std::shared_ptr<ScriptedAxTranscriber> engine = std::make_shared<ScriptedAxTranscriber>();
    std::shared_ptr<EagerAudioStreamTranscriber> transcriber;
    std::mutex mutex;
    std::vector<Change> changes;
    std::thread loop;
    std::atomic<bool> finished = false;
    Result<void, AxError> result;
    LogCapture log;
};

TEST_F(EagerStreaming, RefusedPermissionLogsAndChangesNothing) {
    audio->refusePermission();
    makeTranscriber();
    // A refusal counts as a successful return: it is only logged, and neither the state nor the
    // capture is touched.
    EXPECT_TRUE(transcriber->startStreaming());
    EXPECT_TRUE(log.contains(QStringLiteral("Microphone access was not granted.")));
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(audio->starts(), 0);
}

TEST_F(EagerStreaming, ACaptureThatCannotStartFailsTheStartAndStaysRecording) {
    audio->failStart(AxError{QStringLiteral("no microphone")});
    makeTranscriber();
    const auto started = transcriber->startStreaming();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().description, QStringLiteral("no microphone"));
    // The flag was set before the capture failed and is not taken back. The next start therefore
    // sees a recording under way and returns without trying the capture, so the count stays at 1.
    EXPECT_TRUE(transcriber->state().isRecording);
    EXPECT_TRUE(transcriber->startStreaming()) << "a second start returns at once";
    EXPECT_EQ(audio->starts(), 1);
}

TEST_F(EagerStreaming, RecordsUntilStoppedWithTheHookAndPassesRunning) {
    makeTranscriber();
    audio->setEnergy({0.1f, 0.8f});
    // 20000 samples are more than a second, so one pass runs. After it nothing is new, and the
    // loop waits without a second pass.
    audio->setSamples(20000);
    engine->script({std::optional<AxResult>(resultOfWords({{" one", 0.0f}, {" two", 0.4f}})), {}, {}});
    startInBackground();
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return engine->sampleCounts().size() == 1; }));
    {
        std::lock_guard lock(mutex);
        ASSERT_FALSE(changes.empty());
        EXPECT_FALSE(changes[0].before.isRecording);
        EXPECT_TRUE(changes[0].after.isRecording);
        EXPECT_EQ(changes[0].capturesStarted, 0) << "the flag is set before capture starts";
        // Takes the flag back in a copy and finds the other fields at their defaults, so the first
        // change concerned the flag alone.
        State onlyTheFlag = changes[0].after;
        onlyTheFlag.isRecording = false;
        EXPECT_EQ(onlyTheFlag.lastBufferSize, 0);
        EXPECT_TRUE(onlyTheFlag.currentText.isEmpty());
    }
    EXPECT_TRUE(log.contains(QStringLiteral("Realtime transcription has started")));

    // A delivered buffer makes the transcriber copy the audio's energy into its state. That
    // happens on another thread, hence the polling.
    audio->deliver(std::vector<float>(1600, 0.0f));
    ASSERT_TRUE(TestEnvironment::waitUntil([this] {
        return transcriber->state().bufferEnergy == std::vector<float>{0.1f, 0.8f};
    }));

    transcriber->stopStreaming();
    waitForTheLoop();
    EXPECT_TRUE(result);
    EXPECT_FALSE(transcriber->state().isRecording);
    EXPECT_EQ(audio->stops(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Realtime transcription has ended")));
    // Both words are still a hypothesis after a single pass, since there is no second result to
    // confirm them.
    EXPECT_EQ(transcriber->state().hypothesisText, QStringLiteral(" one two"));
}

TEST_F(EagerStreaming, StopDuringAPassLetsThePassFinishThenEndsTheLoop) {
    makeTranscriber();
    audio->setSamples(20000);
    // The hook runs inside the engine's pass, so the stop comes at a fixed point in the middle of
    // it instead of depending on timing.
    engine->script({std::optional<AxResult>(resultOfWords({{" late", 0.0f}})), {}, [this] {
                        transcriber->stopStreaming();
                    }});
    startInBackground();
    waitForTheLoop();
    const QStringList lines = log.lines();
    const auto ended = lines.indexOf(QStringLiteral("Realtime transcription has ended"));
    ASSERT_GE(ended, 0);
    EXPECT_EQ(transcriber->state().eagerResults.size(), 1u) << "the pass completed after the stop";
    EXPECT_EQ(engine->sampleCounts().size(), 1u);
}

// Without samples the loop keeps pausing between checks, and the cancel interrupts such a pause.
// It ends the loop with a success result but leaves the capture and the recording flag alone, so
// the test stops them itself at the end.
TEST_F(EagerStreaming, ACancelledBackOffEndsTheLoopWhileCaptureGoesOn) {
    makeTranscriber();
    startInBackground();
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [this] { return transcriber->state().currentText == QStringLiteral("Waiting for speech..."); }));
    transcriber->cancel();
    waitForTheLoop();
    EXPECT_TRUE(result);
    EXPECT_TRUE(log.contains(QStringLiteral("Error: The operation was cancelled.")));
    EXPECT_TRUE(transcriber->state().isRecording);
    EXPECT_EQ(audio->stops(), 0);
    transcriber->stopStreaming();
}

TEST_F(EagerStreaming, BuffersAfterTheTranscriberIsGoneDoNothing) {
    makeTranscriber();
    startInBackground();
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return audio->starts() == 1; }));
    transcriber->stopStreaming();
    waitForTheLoop();
    // Drops the fixture's reference after the loop has ended, while the audio source still holds
    // the callback for its buffers.
    transcriber.reset();
    audio->deliver(std::vector<float>(160, 0.0f)); // its task finds no transcriber
    // An idle pool means the delivered buffer's task has had its turn before the fixture is taken
    // down.
    ASSERT_TRUE(
        TestEnvironment::waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
    // Switching the recording flag on and off again accounts for at least two changes.
    EXPECT_TRUE(changes.size() >= 2u);
}

} // namespace
