/*
 * Drives the stream transcriber with scripted audio and a scripted engine, so that each pass has a
 * known input and a known answer. Most tests queue an outcome with script, raise the sample count
 * and call transcribeNewAudio for a single step; the lifecycle tests run the blocking loop instead
 * and stop it from another thread. What a pass did is read from three places: the transcriber's
 * state, the state changes its callback published, and the calls the engine recorded. The outcome
 * must be queued before the audio grows, because a running loop may take up new samples at once.
 */
#include "Speech/ax/WhisperAxStreamTranscriber.h"

#include "Speech/ax/WhisperAxEngine.h"
#include "support/DictationRig.h"
#include "support/FakeSpeechClients.h"
#include "support/LogCapture.h"
#include "support/ScriptedAudioProcessor.h"
#include "support/ScriptedAxTranscriber.h"
#include "support/TestEnvironment.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using Segments = std::vector<AxTranscriptionSegment>;
using Outcome = std::variant<std::optional<AxResult>, AxError>;

// A pass result of segments given as (text, start, end).
Outcome segments(const std::vector<std::tuple<QString, float, float>>& pieces) {
    AxResult result;
    for (const auto& [text, start, end] : pieces) {
        AxSegment segment;
        // The id is the index in the list, since the size is read before the segment is added.
        segment.id = int(result.segments.size());
        segment.text = text;
        segment.start = start;
        segment.end = end;
        // Texts are joined without a separator, which is why the cases spell them with a leading
        // space.
        result.text += text;
        result.segments.push_back(segment);
    }
    return std::optional<AxResult>(result);
}

QStringList texts(const Segments& list) {
    QStringList out;
    for (const auto& segment : list) {
        out << segment.text;
    }
    return out;
}

// The two states of one callback. They are kept as a pair so that a test can check that each
// change begins where the one before it ended.
struct Published {
    AxStreamTranscriberState before;
    AxStreamTranscriberState after;
};

// Wires a transcriber to the scripted parts and collects what it publishes. The callback captures
// this, so the fixture has to stay in place, and the transcriber is declared last so that it is
// released before the mutex and the list its callback uses.
struct Fixture {
    std::shared_ptr<ScriptedAudioProcessor> audio = std::make_shared<ScriptedAudioProcessor>();
    std::shared_ptr<ScriptedAxTranscriber> engine = std::make_shared<ScriptedAxTranscriber>();
    std::mutex mutex;
    std::vector<Published> published;
    std::shared_ptr<WhisperAxStreamTranscriber> transcriber;

    explicit Fixture(AxStreamTranscriberSettings settings = {}, AxDecodingOptions options = {}) {
        transcriber = std::make_shared<WhisperAxStreamTranscriber>(
            audio, engine, options, settings,
            [this](const AxStreamTranscriberState& before, const AxStreamTranscriberState& after) {
                // The callback may run on the streaming thread while the test thread reads the
                // list through changes().
                std::lock_guard lock(mutex);
                published.push_back({before, after});
            });
    }
    // Hands out a copy, so the caller can go through it without holding the lock while further
    // changes arrive.
    std::vector<Published> changes() {
        std::lock_guard lock(mutex);
        return published;
    }
};

// Switches the energy check off, so the amount of new audio alone decides whether a pass runs. The
// argument says how many of the latest segments stay open to revision.
AxStreamTranscriberSettings withoutVAD(int required = 2) {
    AxStreamTranscriberSettings settings;
    settings.requiredSegmentsForConfirmation = required;
    settings.useVAD = false;
    return settings;
}

// One sequence of passes and what must stand at its end. clipStarts holds one entry for each pass,
// failed ones included, while publications counts only the passes that changed the state.
struct ConfirmationCase {
    const char* name;
    int required;
    std::vector<Outcome> passes;
    QStringList confirmed;
    QStringList unconfirmed;
    std::vector<float> clipStarts; // of each pass
    size_t publications;
};

class StreamConfirmation : public ::testing::TestWithParam<ConfirmationCase> {};

TEST_P(StreamConfirmation, ConfirmsAllButTheLatestSegmentsAndGoesOnFromTheirEnd) {
    const ConfirmationCase& c = GetParam();
    LogCapture log;
    Fixture f(withoutVAD(c.required));
    size_t samples = 0;
    for (const Outcome& outcome : c.passes) {
        f.engine->script({outcome, {}, {}});
        // A pass needs more than 16000 new samples. Each round adds 20000, so every scripted
        // outcome is used by a pass of its own.
        samples += 20000;
        f.audio->setSamples(samples);
        ASSERT_TRUE(f.transcriber->transcribeNewAudio());
    }
    const auto state = f.transcriber->state();
    EXPECT_EQ(texts(state.confirmedSegments), c.confirmed);
    EXPECT_EQ(texts(state.unconfirmedSegments), c.unconfirmed);
    std::vector<float> clipStarts;
    for (const auto& options : f.engine->options()) {
        // The transcriber passes a single clip timestamp, the second at which the decode begins.
        // It is the end of the last confirmed segment, or 0 as long as nothing is confirmed.
        ASSERT_EQ(options.clipTimestamps.size(), 1u);
        clipStarts.push_back(options.clipTimestamps.front());
    }
    EXPECT_EQ(clipStarts, c.clipStarts);
    const auto changes = f.changes();
    ASSERT_EQ(changes.size(), c.publications);
    // The published changes must form an unbroken chain: what one reports as its state before is
    // what the previous one reported after.
    for (size_t i = 1; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].before.confirmedSegments, changes[i - 1].after.confirmedSegments);
        EXPECT_EQ(changes[i].before.unconfirmedSegments, changes[i - 1].after.unconfirmedSegments);
    }
    if (!changes.empty()) {
        EXPECT_EQ(changes.back().after.confirmedSegments, state.confirmedSegments);
    }
}

// A pass with n segments confirms the first n - required and leaves the rest open. Four segments
// with two required confirm " a" and " b"; two segments confirm none. In the growing case " a"
// ends at 0.5, so the second pass starts at 0.5 and its " b" is appended to the confirmed list. An
// empty result differs from no result: the first replaces the open segments with nothing and is
// published, the second leaves the state as it was.
INSTANTIATE_TEST_SUITE_P(
    Passes, StreamConfirmation,
    ::testing::Values(
        ConfirmationCase{"TwoSegmentsStayUnconfirmed",
                         2,
                         {segments({{" a", 0.0f, 0.8f}, {" b", 0.8f, 1.2f}})},
                         {},
                         {" a", " b"},
                         {0.0f},
                         1},
        ConfirmationCase{
            "AllButTheLatestTwoAreConfirmed",
            2,
            {segments({{" a", 0.0f, 0.5f}, {" b", 0.5f, 1.0f}, {" c", 1.0f, 1.5f}, {" d", 1.5f, 2.0f}})},
            {" a", " b"},
            {" c", " d"},
            {0.0f},
            1},
        // The second pass starts where " a" ended and its segments come after it.
        ConfirmationCase{"ConfirmedSegmentsGrowAndMoveTheStart",
                         2,
                         {segments({{" a", 0.0f, 0.5f}, {" b", 0.5f, 1.0f}, {" c", 1.0f, 1.2f}}),
                          segments({{" b", 0.5f, 1.0f}, {" c", 1.0f, 1.5f}, {" d", 1.5f, 2.2f}})},
                         {" a", " b"},
                         {" c", " d"},
                         {0.0f, 0.5f},
                         2},
        ConfirmationCase{"OneRequiredKeepsOnlyTheLatest",
                         1,
                         {segments({{" a", 0.0f, 0.5f}, {" b", 0.5f, 1.0f}})},
                         {" a"},
                         {" b"},
                         {0.0f},
                         1},
        ConfirmationCase{"NoneRequiredConfirmsEverything",
                         0,
                         {segments({{" a", 0.0f, 0.5f}}), segments({{" b", 0.5f, 1.0f}})},
                         {" a", " b"},
                         {},
                         {0.0f, 0.5f},
                         2},
        ConfirmationCase{"AnUnchangedPassPublishesNothing",
                         2,
                         {segments({{" a", 0.0f, 0.5f}}), segments({{" a", 0.0f, 0.5f}})},
                         {},
                         {" a"},
                         {0.0f, 0.0f},
                         1},
        ConfirmationCase{"AFailedPassChangesNothing",
                         2,
                         {segments({{" a", 0.0f, 0.5f}, {" b", 0.5f, 1.0f}, {" c", 1.0f, 1.5f}}),
                          AxError{QStringLiteral("decoder broke")}},
                         {" a"},
                         {" b", " c"},
                         {0.0f, 0.5f},
                         1},
        ConfirmationCase{"APassWithoutResultChangesNothing",
                         2,
                         {segments({{" a", 0.0f, 0.5f}}), std::optional<AxResult>()},
                         {},
                         {" a"},
                         {0.0f, 0.0f},
                         1},
        ConfirmationCase{"AnEmptyResultClearsTheUnconfirmed",
                         2,
                         {segments({{" a", 0.0f, 0.5f}}), segments({})},
                         {},
                         {},
                         {0.0f, 0.0f},
                         2}),
    [](const ::testing::TestParamInfo<ConfirmationCase>& param) { return std::string(param.param.name); });

TEST(StreamConfirmation, AFailedPassIsLoggedAndTheOptionsPassThrough) {
    LogCapture log;
    AxDecodingOptions options;
    options.language = QStringLiteral("de");
    options.temperatureFallbackCount = 3;
    Fixture f(withoutVAD(), options);
    f.engine->script({AxError{QStringLiteral("decoder broke")}, {}, {}});
    f.audio->setSamples(20000);
    // A failed decode still counts as a pass that ran, so the step returns success and the error
    // shows only in the log.
    ASSERT_TRUE(f.transcriber->transcribeNewAudio());
    EXPECT_TRUE(log.contains(QStringLiteral("Stream transcription failed: decoder broke")));
    const auto asked = f.engine->options();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].language, QStringLiteral("de"));
    EXPECT_EQ(asked[0].temperatureFallbackCount, 3);
    // The engine is given all the audio so far, not just the new part; the clip timestamp tells it
    // where to begin.
    EXPECT_EQ(f.engine->sampleCounts(), std::vector<size_t>{20000});
}

// The energies are those the audio processor reports, one for each buffer it keeps.
// buffersDelivered is how many buffers the transcriber was handed, which may be fewer or more than
// that.
struct GateCase {
    const char* name;
    size_t samples;
    bool useVAD;
    std::vector<float> energy;
    size_t buffersDelivered;
    bool passRuns;
};

class StreamGate : public ::testing::TestWithParam<GateCase> {};

TEST_P(StreamGate, APassNeedsMoreThanASecondOfNewAudioWithSpeechInItsBuffers) {
    const GateCase& c = GetParam();
    AxStreamTranscriberSettings settings;
    settings.useVAD = c.useVAD;
    Fixture f(settings);
    // An outcome is queued even where no pass is expected. The recorded sample counts then tell
    // whether the engine was asked.
    f.engine->script({segments({{" a", 0.0f, 0.5f}}), {}, {}});
    f.audio->setSamples(c.samples);
    f.audio->setEnergy(c.energy);
    for (size_t i = 0; i < c.buffersDelivered; ++i) {
        // The samples in the buffer do not matter here: the transcriber counts the deliveries, and
        // the energies come from the processor.
        f.transcriber->handleAudioBuffer(std::vector<float>(320, 0.0f));
    }
    EXPECT_EQ(f.transcriber->transcribeNewAudio(), c.passRuns);
    EXPECT_EQ(f.engine->sampleCounts().size(), c.passRuns ? 1u : 0u);
}

// The number of delivered buffers picks the tail of the energy list. With 60 energies and 50
// buffers it covers indices 10 to 59, so speech at 10 starts a pass and speech at 9 does not. With
// 5 energies and 400 buffers the tail is cut to the 5 that exist. Both limits are strict: exactly
// 16000 samples wait, and an energy of exactly 0.3 still counts as silence.
INSTANTIATE_TEST_SUITE_P(
    Steps, StreamGate,
    ::testing::Values(
        GateCase{"ExactlyOneSecondWaits", 16000, false, {}, 0, false},
        GateCase{"OneSampleMoreRuns", 16001, false, {}, 0, true},
        GateCase{"WithoutVADEnergyDoesNotMatter", 40000, false, std::vector<float>(50, 0.0f), 50, true},
        GateCase{"SilenceWaits", 20000, true, std::vector<float>(60, 0.1f), 60, false},
        GateCase{"SpeechInANewBufferRuns", 20000, true, speechAt(60, {59}), 60, true},
        GateCase{"TheOldestNewBufferCounts", 20000, true, speechAt(60, {10}), 50, true},
        GateCase{"SpeechBeforeTheNewBuffersWaits", 20000, true, speechAt(60, {9}), 50, false},
        GateCase{"EnergyEqualToTheThresholdIsSilence", 20000, true, speechAt(60, {59}, 0.3f), 60, false},
        GateCase{"NoBufferDeliveredWaits", 20000, true, speechAt(60, {59}), 0, false},
        // More buffers than the processor keeps: all its recent energies count.
        GateCase{"MoreBuffersThanEnergiesUseThemAll", 20000, true, speechAt(5, {0}), 400, true}),
    [](const ::testing::TestParamInfo<GateCase>& param) { return std::string(param.param.name); });

// This test uses the default settings and so relies on the energy check being on without being
// asked for.
TEST(StreamGate, AfterAPassOnlyTheBuffersDeliveredSinceCount) {
    Fixture f;
    f.engine->script({segments({{" a", 0.0f, 0.5f}}), {}, {}});
    f.engine->script({segments({{" a b", 0.0f, 1.5f}}), {}, {}});
    f.audio->setEnergy(speechAt(60, {0}));
    for (int i = 0; i < 60; ++i) {
        f.transcriber->handleAudioBuffer({});
    }
    f.audio->setSamples(20000);
    ASSERT_TRUE(f.transcriber->transcribeNewAudio());
    // This adds 20000 new samples, enough for a pass, so only the energy check can hold the next
    // step back.
    f.audio->setSamples(40000);
    f.audio->setEnergy(speechAt(70, {0}));
    // Ten deliveries since the pass cover indices 60 to 69 of the 70 energies; the speech at index
    // 0 lies outside.
    for (int i = 0; i < 10; ++i) {
        f.transcriber->handleAudioBuffer({});
    }
    EXPECT_FALSE(f.transcriber->transcribeNewAudio()) << "the speech was before the previous pass";
    // The eleventh delivery widens the range to indices 60 to 70, and the speech at 70 lets the
    // pass run.
    f.audio->setEnergy(speechAt(71, {0, 70}));
    f.transcriber->handleAudioBuffer({});
    EXPECT_TRUE(f.transcriber->transcribeNewAudio());
    EXPECT_EQ(f.engine->sampleCounts(), (std::vector<size_t>{20000, 40000}));
}

// One token over and over compresses extremely well, which is what the repetition check looks for.
std::vector<int> repeated(size_t count) {
    return std::vector<int>(count, 50257);
}

// Puts three progress reports to the transcriber's callback within one decode and compares its
// answers. The scripted engine goes on after a request to stop, so one pass can show them all.
TEST(StreamEarlyStop, ARepeatingOrImprobableDecodeIsStoppedWithTheTranscribersWindow) {
    AxStreamTranscriberSettings settings = withoutVAD();
    // The check applies only to more tokens than the window holds: 30 repeated tokens pass
    // untested, 31 are tested and stopped.
    settings.compressionCheckWindow = 30;
    Fixture f(settings);
    AxProgress fine;
    fine.tokens = repeated(30); // not more than the window: not tested
    fine.avgLogprob = -0.5f;
    AxProgress repeating;
    repeating.tokens = repeated(31);
    // It carries no tokens, so only its low average log probability can bring about the stop.
    AxProgress improbable;
    improbable.avgLogprob = -1.5f;
    f.engine->script({segments({{" a", 0.0f, 0.5f}}), {fine, repeating, improbable}, {}});
    f.audio->setSamples(20000);
    ASSERT_TRUE(f.transcriber->transcribeNewAudio());
    EXPECT_EQ(f.engine->answers(), (std::vector<std::optional<bool>>{std::nullopt, false, false}));
}

// startStreamTranscription blocks until the stream is stopped, so these tests run it on a thread
// of their own and watch its effects from the test thread.
class StreamLifecycle : public ::testing::Test {
protected:
    void startInBackground() {
        loop = std::thread([this] {
            // The result is stored before the atomic flag is set, so a thread that sees finished
            // as true can read the result without a lock.
            result = f.transcriber->startStreamTranscription();
            finished = true;
        });
    }
    bool waitForTheLoop() {
        const bool ended = TestEnvironment::waitUntil([this] { return finished.load(); });
        // The check lets TearDown call this again after a test has already joined the thread.
        if (loop.joinable()) {
            loop.join();
        }
        return ended;
    }
    void TearDown() override {
        // Also needed when a test ends early on a failed assertion: the loop would otherwise go
        // on, and destroying a thread that is still joinable terminates the process.
        f.transcriber->stopStreamTranscription();
        waitForTheLoop();
    }

    Fixture f{withoutVAD()};
    std::thread loop;
    std::atomic<bool> finished = false;
    Result<void, QString> result;
    LogCapture log;
};

TEST_F(StreamLifecycle, StreamsUntilStoppedAndPublishesNothingAfterTheStop) {
    f.audio->setSamples(20000);
    f.engine->script({segments({{" a", 0.0f, 0.5f}, {" b", 0.5f, 1.0f}, {" c", 1.0f, 1.2f}}), {}, {}});
    startInBackground();
    // Waiting for the first change makes sure that the first outcome was used before the second is
    // queued and more audio appears.
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return f.changes().size() == 1; }));
    EXPECT_EQ(f.audio->starts(), 1);
    f.audio->deliver(std::vector<float>(320, 0.0f)); // goes to the transcriber
    f.engine->script({segments({{" b", 0.5f, 1.0f}, {" c", 1.0f, 1.5f}, {" d", 1.5f, 2.0f}}), {}, {}});
    f.audio->setSamples(40000);
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return f.changes().size() == 2; }));

    f.transcriber->stopStreamTranscription();
    ASSERT_TRUE(waitForTheLoop());
    EXPECT_TRUE(result);
    // This outcome and the 40000 extra samples are bait: a loop still running would have all it
    // needs to publish " late".
    f.engine->script({segments({{" late", 2.0f, 3.0f}}), {}, {}});
    f.audio->setSamples(80000);
    // The restart reports success but returns without opening the audio, which the unchanged
    // number of starts below confirms.
    EXPECT_TRUE(f.transcriber->startStreamTranscription()) << "a stopped transcriber does not start again";
    EXPECT_EQ(f.changes().size(), 2u);
    EXPECT_EQ(f.audio->starts(), 1);
    EXPECT_EQ(f.audio->stops(), 0) << "the recorder is left to its owner";
    EXPECT_EQ(texts(f.transcriber->state().confirmedSegments), (QStringList{" a", " b"}));
    EXPECT_TRUE(log.contains(QStringLiteral("Stream transcription has ended")));
}

// Has the transcriber stopped from another thread in the middle of its decode, and notes whether
// the decode is then told to stop.
class StoppingTranscriber : public AxTranscribing {
public:
    // The transcriber is given this engine as a shared pointer, so a strong pointer back could
    // keep both alive for ever.
    std::weak_ptr<WhisperAxStreamTranscriber> owner;
    std::thread stopper;
    bool toldToStop = false;
    Result<std::optional<AxResult>, AxError> transcribe(const std::vector<float>&, const AxDecodingOptions&,
                                                        ProgressCallback progress) override {
        // Before the stop the transcriber must have no objection. Only then can a later false be
        // put down to the stop.
        const bool goesOnBefore = !progress(AxProgress{}).has_value();
        // The decode occupies the thread that runs the stream, so the stop has to come from
        // another one. The lambda owns a strong pointer, which keeps the transcriber alive during
        // the call.
        stopper = std::thread([transcriber = owner.lock()] { transcriber->stopStreamTranscription(); });
        // The other thread may not have run yet, so progress is reported again and again until the
        // answer turns to false or the wait gives up.
        toldToStop = goesOnBefore && TestEnvironment::waitUntil([&] {
                         return progress(AxProgress{}) == std::optional<bool>(false);
                     });
        // A full result is returned even after the stop, so that dropping it is up to the
        // transcriber.
        return std::get<std::optional<AxResult>>(segments({{" dropped", 0.0f, 1.0f}}));
    }
};

TEST(StreamStop, AStopDuringAPassAbortsTheDecodeAndDropsItsResult) {
    auto audio = std::make_shared<ScriptedAudioProcessor>();
    auto engine = std::make_shared<StoppingTranscriber>();
    std::atomic<int> published = 0;
    auto transcriber = std::make_shared<WhisperAxStreamTranscriber>(
        audio, engine, AxDecodingOptions{}, withoutVAD(),
        [&](const AxStreamTranscriberState&, const AxStreamTranscriberState&) { ++published; });
    engine->owner = transcriber;
    audio->setSamples(20000);
    // This runs on the test thread and returns only because the engine has the stream stopped
    // during the first pass.
    ASSERT_TRUE(transcriber->startStreamTranscription());
    // The stopper must be joined before the engine goes, since a joinable thread may not be
    // destroyed.
    engine->stopper.join();
    EXPECT_TRUE(engine->toldToStop);
    EXPECT_EQ(published.load(), 0);
    EXPECT_TRUE(transcriber->state().unconfirmedSegments.empty());
}

TEST(StreamStart, RefusedPermissionOrACaptureThatCannotStartFailTheStart) {
    LogCapture log;
    Fixture refused;
    refused.audio->refusePermission();
    const auto denied = refused.transcriber->startStreamTranscription();
    ASSERT_FALSE(denied);
    EXPECT_TRUE(log.contains(QStringLiteral("Microphone access was not granted.")));
    EXPECT_EQ(refused.audio->starts(), 0);

    Fixture broken;
    broken.audio->failStart(AxError{QStringLiteral("no microphone")});
    const auto failed = broken.transcriber->startStreamTranscription();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), QStringLiteral("no microphone"));

    // A stop is remembered even if nothing runs yet: the later start returns success without
    // touching the audio.
    Fixture stoppedFirst;
    stoppedFirst.transcriber->stopStreamTranscription();
    EXPECT_TRUE(stoppedFirst.transcriber->startStreamTranscription());
    EXPECT_EQ(stoppedFirst.audio->starts(), 0) << "a stop before the start ends it at once";
}

// The factory yields an empty pointer when the engine cannot serve the stream, so the caller has
// to check what it gets.
TEST(StreamFactory, ListensToTheEnginesProcessorAndNeedsAnEngineThatStreams) {
    DictationRig rig;
    auto microphone = std::make_shared<ScriptedAudioProcessor>();
    AxEngineSettings settings;
    settings.audioProcessor = microphone;
    auto engine = std::make_shared<WhisperAxEngine>(settings);
    const AxStreamTranscriberFactory factory = WhisperAxStreamTranscriber::factory(*rig.recorder);

    auto transcriber = factory(engine, StreamType::microphone, {}, {}, {});
    ASSERT_TRUE(transcriber);
    // Stopped without ever being started, this one leaves the microphone's count of starts at zero
    // for the check below.
    transcriber->stopStreamTranscription();
    EXPECT_TRUE(factory(engine, StreamType::system, {}, {}, {}))
        << "a processor of its own over the recorder";

    auto listening = factory(engine, StreamType::microphone, {}, {}, {});
    // The lambda holds its own reference to the transcriber, and the return value is dropped
    // because only the start of the microphone matters.
    std::thread loop([listening] { (void)listening->startStreamTranscription(); });
    // A single start on the scripted microphone shows that the stream uses the processor from the
    // engine's settings.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return microphone->starts() == 1; }));
    listening->stopStreamTranscription();
    loop.join();

    LogCapture log;
    EXPECT_FALSE(factory(std::make_shared<FakeAxEngine>(), StreamType::microphone, {}, {}, {}));
    EXPECT_TRUE(log.contains(QStringLiteral("The speech engine cannot transcribe a stream")));
    // An engine of the right type is not enough: without an audio processor in its settings there
    // is nothing to listen to.
    auto withoutProcessor = std::make_shared<WhisperAxEngine>(AxEngineSettings{});
    EXPECT_FALSE(factory(withoutProcessor, StreamType::microphone, {}, {}, {}));
}

} // namespace
