// Live text while recording: a cloud dictation against the scripted streaming server, its
// failures, the stream transcribers' throttle and the local loop's fallback.

#include "App/WhisperState.h"
#include "Models/Model.h"
#include "Platform/linux/network/QtWebSocketClient.h"
#include "Speech/CloudSpeechSettings.h"
#include "Speech/WebSocketManager.h"
#include "support/DictationRig.h"
#include "support/FakeSpeechClients.h"
#include "support/FixtureWebSocketServer.h"
#include "support/LogCapture.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Builds a streaming result message. words is a list of JSON objects separated by commas and goes
// in as it stands, as does transcript, so a quote in either has to be escaped already. The arg
// call with three values fills the places in one pass, so a %2 inside the transcript would not be
// replaced.
QString result(const char* transcript, const char* words, bool isFinal) {
    return QStringLiteral(
               R"({"type":"Results","channel":{"alternatives":[{"transcript":"%1","words":[%2]}]},"is_final":%3})")
        .arg(QString::fromUtf8(transcript), QString::fromUtf8(words),
             isFinal ? QStringLiteral("true") : QStringLiteral("false"));
}

// The stream runs over a real socket to a scripted local server, while whole recordings go to a
// fake client that answers "from the whole recording". The raw result of a dictation therefore
// shows which of the two ways delivered it.
class CloudLiveTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.start());
        // Has to be written before a recording starts, because the connection is opened during the
        // recording and must find the address of this server.
        CloudSpeechSettings::speechStreamingAddress.write(server_.baseUrl());
        // The lookup reads key_ when it is called, not when it is set up, so a test can still
        // replace key_ before it starts a recording.
        rig_.whisperState->setCloudSpeechClients(
            CloudSpeechClients{prerecorded_, nullptr, [this] { return key_; }});
        rig_.whisperState->setWebSocketClientFactory(QtWebSocketClient::factory());
        Mode mode;
        mode.voiceModelID = Model::pvDeepgramNova2().id;
        mode.realtimeOutput = true;
        rig_.modeManager->setMode(mode);
        rig_.settle();
    }
    // The address written in SetUp is a setting that outlives the fixture. It is reset so that
    // later tests don't try to reach a server that is gone.
    void TearDown() override { TestEnvironment::keepAddressesLocal(); }

    // False means that the wait ran out, so callers wrap it in ASSERT_TRUE before they use
    // server_.sessions().front().
    bool connected() {
        return TestEnvironment::waitUntil(
            [&] { return rig_.whisperState->webSocketManager().isConnected(); });
    }

    // Declared before the rig and so destroyed after it: the rig can still close its connection
    // while the server exists.
    FixtureWebSocketServer server_;
    DictationRig rig_;
    std::shared_ptr<FakePrerecordedSpeechClient> prerecorded_ = std::make_shared<FakePrerecordedSpeechClient>(
        Transcript{QStringLiteral("from the whole recording"), {}});
    Result<QString, QString> key_ = QStringLiteral("live key");
};

TEST_F(CloudLiveTest, ShowsInterimAndFinalTextAndDeliversTheFinalText) {
    ASSERT_TRUE(rig_.start());
    rig_.feed(SpeechSamples::tone(0.1, 440.0, 0.3f)); // before the connection: sent first
    ASSERT_TRUE(connected());
    EXPECT_EQ(rig_.whisperState->currentState(), RecordingState::recording);
    rig_.feed(SpeechSamples::tone(0.1, 440.0, 0.3f));
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return !server_.sessions().front().binaryFrames().empty(); }));
    // sessions() has an entry by now, since the binary frames just waited for came in through it.
    // The target is compared as a whole, so even a change in the order of the parameters shows up
    // here.
    const auto& session = server_.sessions().front();
    EXPECT_EQ(session.target,
              "/v1/listen?encoding=linear16&diarize=false&sample_rate=16000&channels=1"
              "&smart_format=true&interim_results=true&model=nova-2&language=en&keywords=parlavinetto");
    // The key travels in the header only; the address above contains none of it.
    EXPECT_EQ(session.header("Authorization"), "Token live key");

    // Text that isn't final goes to preresultText as the plain transcript, "hello" and not
    // "Hello". It must not touch resultText, because the service may still change it.
    server_.sendText(result("hello", R"({"punctuated_word":"Hello","start":0.1,"end":0.4})", false));
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return rig_.whisperState->preresultText() == QStringLiteral("hello"); }));
    EXPECT_EQ(rig_.whisperState->resultText(), QString());

    // Final text is put together from the punctuated words, each with a space in front: "Hello"
    // and "world." become " Hello world.", while the transcript field says "hello world". The
    // provisional text is cleared, or the same words would show twice.
    server_.sendText(result("hello world",
                            R"({"punctuated_word":"Hello","start":0.1,"end":0.4,"confidence":0.9},)"
                            R"({"punctuated_word":"world.","start":0.5,"end":0.9,"confidence":0.8})",
                            true));
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return rig_.whisperState->resultText() == QStringLiteral(" Hello world."); }));
    EXPECT_EQ(rig_.whisperState->preresultText(), QString());
    // Times and confidence are taken over from each word. The last field is 0 because the words in
    // the message carry nothing for it.
    const std::vector<RecordingSegment> segments{{QStringLiteral("Hello"), 0.1f, 0.4f, 0.9f, 0},
                                                 {QStringLiteral("world."), 0.5f, 0.9f, 0.8f, 0}};
    EXPECT_EQ(rig_.whisperState->resultTextSegments(), segments);

    rig_.whisperState->stopRecording();
    ASSERT_TRUE(rig_.waitForCompletions(1));
    const auto metadata = rig_.whisperState->activeRecordingMetadata();
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->rawResult, QStringLiteral(" Hello world."));
    // The stream has already delivered the text, so sending the whole recording as well would be a
    // second, needless request.
    EXPECT_TRUE(prerecorded_->calls().empty());
    // The stream was ended as the service expects.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return server_.sessions().front().closedByClient; }));
    // Checked only after the close, when no further frame can follow, so back() is the last thing
    // the client sent.
    EXPECT_EQ(server_.sessions().front().received.back(),
              (FixtureWebSocketServer::Frame{false, QByteArrayLiteral(R"({"type":"CloseStream"})")}));
}

TEST_F(CloudLiveTest, ADroppedStreamSendsTheWholeRecordingInstead) {
    ASSERT_TRUE(rig_.start());
    ASSERT_TRUE(connected());
    rig_.feed(SpeechSamples::tone(0.2, 440.0, 0.3f));
    server_.sendText(result("partial", R"({"punctuated_word":"Partial","start":0,"end":0.2})", true));
    // A final text has to be there before the connection drops. Otherwise the test wouldn't show
    // that such text is given up later.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !rig_.whisperState->resultText().isEmpty(); }));
    LogCapture log;
    server_.dropConnection();
    // The drop has to be noticed before the recording stops, so that finishing finds the stream
    // already gone.
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return !rig_.whisperState->webSocketManager().isConnected(); }));

    rig_.whisperState->stopRecording();
    ASSERT_TRUE(rig_.waitForCompletions(1));
    ASSERT_EQ(prerecorded_->calls().size(), 1u);
    EXPECT_EQ(prerecorded_->calls().front().model, QStringLiteral("nova-2"));
    const auto metadata = rig_.whisperState->activeRecordingMetadata();
    ASSERT_TRUE(metadata);
    // The whole recording replaces the "Partial" from the stream instead of being added to it,
    // because the stream covers only the audio up to the drop.
    EXPECT_EQ(metadata->rawResult, QStringLiteral("from the whole recording"));
}

TEST_F(CloudLiveTest, AStreamThatEndsDuringTheRecordingSaysWhyAndTheRecordingIsSentWhole) {
    struct Case {
        const char* what;
        std::function<void(FixtureWebSocketServer&)> end;
        QString reason;
        QString logged; // empty: not checked
    };
    // Code 1000 is the normal close of the WebSocket protocol, yet during a recording it counts as
    // a stop too and needs a reason. With no text from the server, the reason shown ends after the
    // code and the log says "none given".
    const Case cases[] = {
        {"closed with a reason",
         [](FixtureWebSocketServer& server) {
             server.closeSession(-1, 1011, QStringLiteral("internal error"));
         },
         QStringLiteral("the speech service closed the stream (code 1011: internal error)"),
         QStringLiteral("The speech service closed the stream with close code 1011, reason: internal error")},
        {"closed without one",
         [](FixtureWebSocketServer& server) { server.closeSession(-1, 1000, QString()); },
         QStringLiteral("the speech service closed the stream (code 1000)"),
         QStringLiteral("The speech service closed the stream with close code 1000, reason: none given")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rig is shared by the cases, so completions add up. Each round waits for one more
        // than it found at its start.
        const int completions = rig_.completions();
        LogCapture log;
        ASSERT_TRUE(rig_.start());
        // Lets the start be processed first: in the second round the reason from the first one
        // must be gone before the new stream ends.
        rig_.settle();
        EXPECT_TRUE(rig_.whisperState->liveTextStopReason().isEmpty()) << "a new recording starts clean";
        ASSERT_TRUE(connected());
        rig_.feed(SpeechSamples::tone(0.2, 440.0, 0.3f));
        c.end(server_);
        ASSERT_TRUE(
            TestEnvironment::waitUntil([&] { return !rig_.whisperState->liveTextStopReason().isEmpty(); }));
        EXPECT_EQ(rig_.whisperState->liveTextStopReason(), c.reason);
        EXPECT_TRUE(log.contains(c.logged)) << log.lines().join(u'|').toStdString();
        EXPECT_TRUE(log.lines().filter(QStringLiteral("Unknown error")).isEmpty());
        EXPECT_EQ(rig_.whisperState->currentState(), RecordingState::recording) << "the recording goes on";

        rig_.whisperState->stopRecording();
        ASSERT_TRUE(rig_.waitForCompletions(completions + 1));
        ASSERT_FALSE(prerecorded_->calls().empty()) << "the fallback transcribes the whole recording";
        const auto metadata = rig_.whisperState->activeRecordingMetadata();
        ASSERT_TRUE(metadata);
        EXPECT_EQ(metadata->rawResult, QStringLiteral("from the whole recording"));
    }
}

TEST_F(CloudLiveTest, AMissingKeyLeavesTheRecordingWithoutLiveText) {
    key_ = fail(QStringLiteral("no key stored"));
    LogCapture log;
    ASSERT_TRUE(rig_.start());
    // The log line shows that the connection attempt has been given up. Checking for sessions
    // earlier could pass just because nothing had been tried yet.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        return log.contains(QStringLiteral("Could not connect websocket for deepgram no key stored"));
    }));
    rig_.feed(SpeechSamples::tone(0.2, 440.0, 0.3f));
    // Gives a connection made by mistake 100 ms to reach the server before its sessions are
    // checked.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(server_.sessions().empty());
    // Without a key no socket may be created at all, which is stricter than having one that isn't
    // connected.
    EXPECT_FALSE(rig_.whisperState->webSocketManager().hasSocket());
    rig_.whisperState->stopRecording();
    ASSERT_TRUE(rig_.waitForCompletions(1));
}

// A stream transcriber that reports what the test scripts and runs until stopped.
class ScriptedStreamTranscriber final : public AxStreamTranscriber {
public:
    explicit ScriptedStreamTranscriber(AxStreamStateCallback callback) : callback_(std::move(callback)) {}
    // Blocks the calling thread until the stop. The wait gives up the mutex, so started() and
    // stopStreamTranscription() can take it meanwhile. A stop that came first is not lost: stop_
    // is already true and the wait returns at once.
    Result<void, QString> startStreamTranscription() override {
        std::unique_lock lock(mutex_);
        started_ = true;
        stopped_.wait(lock, [&] { return stop_; });
        return {};
    }
    // The flag is set under the mutex so that a thread about to wait can't miss it. The lock is
    // released before the notification, so the woken thread can take it straight away.
    void stopStreamTranscription() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
    }
    // Runs the callback on the thread of the caller, which is the test. The first state is empty
    // and the second has confirmed segments only, with nothing unconfirmed.
    void report(std::vector<AxTranscriptionSegment> confirmed) { callback_({}, {std::move(confirmed), {}}); }
    bool started() {
        std::lock_guard lock(mutex_);
        return started_;
    }

private:
    AxStreamStateCallback callback_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool started_ = false;
    bool stop_ = false;
};

TEST(WhisperStateLiveTest, StreamTranscriberUpdatesAreThrottledAndKeptInStartOrder) {
    DictationRig rig;
    auto engine = std::make_shared<FakeAxEngine>();
    rig.whisperState->setAxEngineFactory(
        [engine](const AxEngineSettings&) -> Result<std::shared_ptr<AxEngine>, QString> {
            return std::shared_ptr<AxEngine>(engine);
        });
    // Filled by the factory and read by the test, possibly on different threads, so both sides
    // take the mutex below.
    std::vector<std::shared_ptr<ScriptedStreamTranscriber>> transcribers;
    std::mutex mutex;
    rig.whisperState->setStreamTranscriberFactory(
        [&](const std::shared_ptr<AxEngine>&, StreamType, const AxDecodingOptions& options,
            const AxStreamTranscriberSettings& settings, AxStreamStateCallback callback) {
            // The language of the mode is passed on as it is, even though the chosen model is
            // axSmallEn.
            EXPECT_EQ(options.language, QStringLiteral("fr"));
            EXPECT_EQ(settings.requiredSegmentsForConfirmation, 2);
            auto transcriber = std::make_shared<ScriptedStreamTranscriber>(std::move(callback));
            std::lock_guard lock(mutex);
            transcribers.push_back(transcriber);
            return transcriber;
        });
    // Stands in for real time, so the throttle can be tested without waiting and with exact gaps.
    // It is atomic because the rig may read it from another thread.
    std::atomic<std::int64_t> clock = 10000;
    rig.whisperState->setClock([&] { return clock.load(); });
    Mode mode;
    mode.voiceModelID = Model::axSmallEn().id;
    mode.realtimeOutput = true;
    mode.language = QStringLiteral("fr");
    rig.modeManager->setMode(mode);
    // The model is loaded before the start, so that live text has an engine to hand to the stream
    // transcribers.
    ASSERT_TRUE(rig.runInBackground([&] { ASSERT_TRUE(rig.whisperState->loadModel()); }));
    ASSERT_TRUE(rig.start());
    // The order of creation matters here: the test treats the first transcriber as the microphone
    // and the second as the system audio. Both must be running before anything is reported.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        std::lock_guard lock(mutex);
        return transcribers.size() == 2 && transcribers[0]->started() && transcribers[1]->started();
    }));

    // The clock reads 10000, 10050 and 10150 at the three reports. The second comes 50 after an
    // accepted one and is to be ignored, although it is from the other transcriber, so the two
    // share one throttle. The third comes 150 after the accepted one and counts.
    transcribers[1]->report({{2.0f, 3.0f, QStringLiteral("system later")}});
    clock += 50;
    transcribers[0]->report({{0.0f, 1.0f, QStringLiteral("dropped, too soon")}});
    clock += 100;
    transcribers[0]->report({{0.5f, 1.5f, QStringLiteral("microphone first")}});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return rig.whisperState->realtimeText().size() == 2; }));
    // Sorted by start time and not by arrival: the microphone segment starts at 0.5 and goes
    // before the system one at 2.0, which was reported first.
    EXPECT_EQ(rig.whisperState->realtimeText(),
              (QStringList{QStringLiteral("microphone first"), QStringLiteral("system later")}));

    // Both scripted transcribers block until they are told to stop, so the stop has to reach them
    // for their calls to return.
    rig.whisperState->stopRecording();
    ASSERT_TRUE(rig.waitForCompletions(1));
}

TEST(WhisperStateLiveTest, WithoutAModelTheLocalLoopShowsNothingAndEndsWithTheRecording) {
    DictationRig rig;
    Mode mode;
    // No model can be found for this ID, so live text falls to the local loop, which has nothing
    // to transcribe with.
    mode.voiceModelID = QStringLiteral("no-such-model");
    mode.realtimeOutput = true;
    rig.modeManager->setMode(mode);
    ASSERT_TRUE(rig.start());
    // Each round feeds a quarter of a second of sound and then waits as long, so the audio arrives
    // at about the speed of speech. Six rounds make 1.5 seconds, which gives the loop time to run.
    for (int i = 0; i < 6; ++i) {
        rig.feed(SpeechSamples::tone(0.25, 440.0, 0.5f));
        TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(250));
    }
    EXPECT_FALSE(rig.recorder->microphoneEnergyChunks().empty())
        << "the energy steps run with the local loop";
    EXPECT_TRUE(rig.whisperState->realtimeText().isEmpty());
    // The loop must end with the recording even though it never had a model, and the dictation
    // must still be completed.
    rig.whisperState->stopRecording();
    ASSERT_TRUE(rig.waitForCompletions(1));
}

} // namespace
