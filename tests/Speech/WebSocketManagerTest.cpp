/*
 * Drives WebSocketManager without a network, through a client that records requests and frames and
 * passes on events the test delivers by hand. A session goes from openSession through a backlog
 * that fills until the connected event, to live audio and results, and ends by closeSession,
 * finishSession or a failure. Each stage is checked against the recorded log, which the fixture
 * shares with the client factory and which can still be read after a client is released. Sessions
 * are numbered in the order they were opened.
 */
#include "Speech/WebSocketManager.h"

#include "Speech/CloudSpeechSettings.h"
#include "Speech/StreamingResult.h"
#include "support/LogCapture.h"
#include "support/RecordingWebSocketClient.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using Frame = RecordingWebSocketClient::Frame;

// The frame length has to be set after make: a buffer with capacity but no length counts as empty
// and is not sent.
PcmBufferPtr floatBuffer(const std::vector<float>& samples) {
    PcmBufferPtr buffer = PcmBuffer::make(recordingFormat(), uint32_t(samples.size()));
    std::copy(samples.begin(), samples.end(), buffer->floatChannel(0));
    buffer->setFrameLength(uint32_t(samples.size()));
    return buffer;
}

// Builds the expected wire bytes, low byte first: 3276 is 0x0CCC and becomes CC 0C. The cast to
// uint16_t keeps the shift free of the sign, so -16383 (0xC001) becomes 01 C0.
QByteArray pcm16(std::initializer_list<int16_t> values) {
    QByteArray bytes;
    for (const int16_t value : values) {
        bytes += char(uint16_t(value) & 0xFF);
        bytes += char(uint16_t(value) >> 8);
    }
    return bytes;
}

class WebSocketManagerTest : public testing::Test {
protected:
    void SetUp() override {
        CloudSpeechSettings::speechStreamingAddress.write(QStringLiteral("wss://speech.example"));
    }
    void TearDown() override { TestEnvironment::keepAddressesLocal(); }

    // Gives null once the manager has released the client, while request and frames keep working
    // for the same index because they read the record.
    RecordingWebSocketClient* client(std::size_t index = 0) { return log_->client(index); }
    WebSocketRequest request(std::size_t index = 0) { return log_->record(index).request; }
    std::vector<Frame> frames(std::size_t index = 0) { return log_->record(index).frames; }

    // Must be declared before manager_, whose initialiser hands it to the factory.
    std::shared_ptr<RecordingWebSocketClient::Log> log_ = std::make_shared<RecordingWebSocketClient::Log>();
    // The clock always returns 1000, which makes the session start predictable.
    WebSocketManager manager_{RecordingWebSocketClient::factory(log_), [] { return std::int64_t(1000); }};
};

TEST_F(WebSocketManagerTest, ANewManagerHoldsNothing) {
    WebSocketManager fresh;
    EXPECT_FALSE(fresh.isConnected());
    EXPECT_FALSE(fresh.hasSocket());
    EXPECT_EQ(fresh.backlogCount(), 0u);
    EXPECT_FALSE(fresh.hasUpdateHandler());
    // No start is reported at all, which differs from a start at time 0.
    EXPECT_FALSE(fresh.openSessionStart());
    EXPECT_EQ(fresh.speakerOffset(), 0);
}

TEST_F(WebSocketManagerTest, TheStreamAddressFollowsTheServiceOrderAndEncodesEveryValue) {
    struct Case {
        const char* name;
        // A closure, so that each session is opened inside the loop. Nothing closes the previous
        // one: openSession replaces it, and the case index is also the number of the client.
        std::function<void()> open;
        QByteArray query;
    };
    const QByteArray base = "wss://speech.example/v1/listen?encoding=linear16";
    const std::vector<Case> cases{
        {"defaults: English, no speakers, one channel",
         [&] { manager_.openSession(QStringLiteral("key-1"), {}); },
         "&diarize=false&sample_rate=16000&channels=1&smart_format=true&interim_results=true&model=nova-2&"
         "language=en"},
        {"two channels add multichannel",
         [&] { manager_.openSession(QStringLiteral("key-1"), {}, QStringLiteral("de"), true, 1, 2); },
         "&diarize=true&sample_rate=16000&channels=2&multichannel=true&smart_format=true&interim_results=true"
         "&model=nova-2&language=de"},
        {"keywords one item each, encoded",
         [&] {
             manager_.openSession(QStringLiteral("key-1"),
                                  {QStringLiteral("New York"), QStringLiteral("R&D=1")},
                                  QStringLiteral("pt-BR"));
         },
         "&diarize=false&sample_rate=16000&channels=1&smart_format=true&interim_results=true&model=nova-2"
         "&language=pt-BR&keywords=New%20York&keywords=R%26D%3D1"},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(cases[index].name);
        cases[index].open();
        const WebSocketRequest sent = request(index);
        // The encoded form is compared because that is what goes out. An unescaped & or = in
        // "R&D=1" would split the keyword into separate query items.
        EXPECT_EQ(sent.url.toEncoded(), base + cases[index].query);
        ASSERT_EQ(sent.headers.size(), 1);
        EXPECT_EQ(sent.headers.front(), (QPair<QByteArray, QByteArray>("Authorization", "Token key-1")));
        EXPECT_EQ(sent.timeout, std::chrono::seconds(60));
        EXPECT_EQ(sent.maximumMessageBytes, maximumStreamMessageBytes);
        EXPECT_EQ(log_->record(index).connectCalls, 1);
        EXPECT_EQ(manager_.openSessionStart(), 1000);
    }
}

TEST_F(WebSocketManagerTest, AnUnusableAddressOpensNoSession) {
    CloudSpeechSettings::speechStreamingAddress.write(QStringLiteral("https://speech.example"));
    LogCapture log;
    manager_.openSession(QStringLiteral("k"), {});
    EXPECT_FALSE(manager_.hasSocket());
    // Without a socket no connection will ever take the audio, so it must not pile up.
    manager_.send(floatBuffer({0.1f}));
    EXPECT_EQ(manager_.backlogCount(), 0u);
}

TEST_F(WebSocketManagerTest, SamplesBecomeClampedTruncatedSixteenBitFrames) {
    const auto bytes = WebSocketManager::int16Data(*floatBuffer({1.5f, -1.5f, 0.5f, -0.5f, 0.0f}));
    ASSERT_TRUE(bytes);
    // Samples are multiplied by 32767, cut towards zero and limited to the 16-bit range: 0.5 gives
    // 16383.5 and so 16383, and -0.5 gives -16383. The limit applies after scaling, since -1.5
    // reaches -32768, which limiting to -1 first would make -32767.
    EXPECT_EQ(*bytes, pcm16({32767, -32768, 16383, -16383, 0}));

    LogCapture log;
    // Integer samples instead of the floats that the conversion expects: the result is empty and
    // the log says so.
    PcmBufferPtr integers = PcmBuffer::make({AudioSampleType::int16, 16000, 1}, 4);
    EXPECT_FALSE(WebSocketManager::int16Data(*integers));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to convert")));
}

TEST_F(WebSocketManagerTest, AudioBeforeTheConnectionGoesOutFirstAndInOrder) {
    manager_.openSession(QStringLiteral("k"), {});
    manager_.send(floatBuffer({0.1f}));
    manager_.send(floatBuffer({0.2f}));
    manager_.send(floatBuffer({0.3f}));
    // The session has a socket but no connection yet, so the chunks wait in the manager and
    // nothing reaches the client.
    EXPECT_EQ(manager_.backlogCount(), 3u);
    EXPECT_TRUE(frames().empty());

    LogCapture log;
    client()->deliver({WebSocketEvent::Type::connected, {}, {}, 0});
    EXPECT_TRUE(manager_.isConnected());
    EXPECT_TRUE(frames().empty()) << "the backlog goes with the next chunk";
    manager_.send(floatBuffer({0.4f}));
    EXPECT_TRUE(log.contains(QStringLiteral("Sending backlogged data count: 3")));
    // One frame per captured chunk, oldest first. The waiting chunks are not merged, and the chunk
    // that set them off comes last.
    const std::vector<Frame> expected{
        {true, pcm16({3276})}, {true, pcm16({6553})}, {true, pcm16({9830})}, {true, pcm16({13106})}};
    EXPECT_EQ(frames(), expected);
    EXPECT_EQ(manager_.backlogCount(), 0u);
}

// For the service an empty binary frame is the end of the audio, before or after the connection.
TEST_F(WebSocketManagerTest, ABufferWithoutSamplesSendsNothing) {
    // Room for samples, none in it: what a resampler gives while it fills its delay.
    const PcmBufferPtr empty = PcmBuffer::make(recordingFormat(), 160);
    manager_.openSession(QStringLiteral("k"), {});
    manager_.send(empty);
    EXPECT_EQ(manager_.backlogCount(), 0u);
    client()->deliver({WebSocketEvent::Type::connected, {}, {}, 0});
    manager_.send(empty);
    manager_.send(floatBuffer({0.1f}));
    manager_.send(empty);
    // Just the one chunk with samples. Had an empty buffer been queued before the connection, its
    // frame would come first here.
    EXPECT_EQ(frames(), (std::vector<Frame>{{true, pcm16({3276})}}));
}

TEST_F(WebSocketManagerTest, FinishingSendsTheAudioThatWaitedForTheConnectionBeforeTheEndOfTheStream) {
    // The connection opened after the last chunk was captured: no later chunk takes the backlog.
    manager_.openSession(QStringLiteral("k"), {});
    manager_.send(floatBuffer({0.1f}));
    manager_.send(floatBuffer({0.2f}));
    client()->deliver({WebSocketEvent::Type::connected, {}, {}, 0});

    bool ended = false;
    // finishSession blocks until the service ends the stream or the time is up, so it runs on a
    // thread of its own while this one plays the service. The flag is read only after the join.
    std::thread finishing([&] { ended = manager_.finishSession(std::chrono::seconds(10)); });
    // Waits for the text frame that ends the stream. A disconnect delivered earlier would end the
    // session before its audio and closing message were out.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        const std::vector<Frame> sent = frames();
        return !sent.empty() && !sent.back().binary;
    }));
    // The service closing the connection is what lets finishSession return true ahead of its ten
    // seconds.
    client()->deliver({WebSocketEvent::Type::disconnected, {}, {}, 1000});
    finishing.join();

    EXPECT_TRUE(ended);
    const std::vector<Frame> expected{
        {true, pcm16({3276})}, {true, pcm16({6553})}, {false, R"({"type":"CloseStream"})"}};
    EXPECT_EQ(frames(), expected);
}

TEST_F(WebSocketManagerTest, ResultsCarryTheSessionSpeakerOffsetAndTheFinalFlag) {
    struct Update {
        QString text;
        std::vector<RecordingSegment> segments;
        bool isFinal;
    };
    std::vector<Update> updates;
    manager_.setUpdateHandler(
        [&](const QString& text, const std::vector<RecordingSegment>& segments, bool isFinal) {
            updates.push_back({text, segments, isFinal});
        });
    // Opens the session with speaker offset 1, which is added to the speaker of each word below.
    manager_.openSession(QStringLiteral("k"), {}, QStringLiteral("en"), true, 1);
    const auto deliver = [&](const char* message) {
        client()->deliver({WebSocketEvent::Type::text, QString::fromUtf8(message), {}, 0});
    };
    deliver(R"({"type":"Results","channel":{"alternatives":[{"transcript":"hi there","words":[
        {"word":"hi","start":0.5,"end":0.7,"confidence":0.9,"punctuated_word":"Hi","speaker":2},
        {"word":"there","start":0.8,"end":1.0,"punctuated_word":"there."}]}]},"is_final":true})");
    // This message and the next two give no update: there is no alternative to read, the text is
    // not JSON, or there is no channel. The last message has a transcript, though an empty one,
    // and does count, which makes two updates out of five messages.
    deliver(R"({"channel":{"alternatives":[]},"is_final":true})");
    deliver("not json at all");
    deliver(R"({"type":"Metadata"})");
    deliver(R"({"channel":{"alternatives":[{"transcript":""}]},"is_final":false})");

    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].text, QStringLiteral("hi there"));
    EXPECT_TRUE(updates[0].isFinal);
    // "Hi" has speaker 2, plus the offset 1 gives 3. "there." names no speaker and no confidence:
    // both read as 0, so its speaker becomes 1. The text is taken from punctuated_word, not from
    // word.
    const std::vector<RecordingSegment> expected{{QStringLiteral("Hi"), 0.5f, 0.7f, 0.9f, 3},
                                                 {QStringLiteral("there."), 0.8f, 1.0f, 0.0f, 1}};
    EXPECT_EQ(updates[0].segments, expected);
    EXPECT_EQ(updates[1].text, QString());
    EXPECT_TRUE(updates[1].segments.empty());
    EXPECT_FALSE(updates[1].isFinal);

    // The microphone session: no offset, speakers read 0.
    const auto mic = decodeStreamingResult(
        R"({"channel":{"alternatives":[{"transcript":"a","words":[{"punctuated_word":"A","start":1,"end":2}]}]}})",
        0);
    ASSERT_TRUE(mic);
    EXPECT_EQ(mic->segments.front().speaker, 0);
    // A message without is_final is an interim result.
    EXPECT_FALSE(mic->isFinal);
}

TEST_F(WebSocketManagerTest, ClosingEndsTheStreamAndNothingCarriesOverToTheNextSession) {
    manager_.openSession(QStringLiteral("k"), {});
    client()->deliver({WebSocketEvent::Type::connected, {}, {}, 0});
    manager_.send(floatBuffer({0.5f}));
    manager_.closeSession();
    EXPECT_FALSE(manager_.isConnected());
    EXPECT_FALSE(manager_.hasSocket());
    EXPECT_EQ(manager_.backlogCount(), 0u);
    EXPECT_EQ(client(), nullptr) << "the client is released";

    // Audio of the stopped recording is not kept for the next one.
    manager_.send(floatBuffer({0.25f}));
    EXPECT_EQ(manager_.backlogCount(), 0u);
    manager_.openSession(QStringLiteral("k"), {});
    manager_.send(floatBuffer({0.75f}));
    client(1)->deliver({WebSocketEvent::Type::connected, {}, {}, 0});
    manager_.send(floatBuffer({1.0f}));
    // The second session begins with its own first chunk, 0.75, which waited for the connection.
    // The 0.25 sent between the sessions would appear as 8191 in front of it.
    const std::vector<Frame> expected{{true, pcm16({24575})}, {true, pcm16({32767})}};
    EXPECT_EQ(frames(1), expected);
}

TEST_F(WebSocketManagerTest, ClosingAConnectedSessionSendsTheEndOfStreamMessageLast) {
    manager_.openSession(QStringLiteral("k"), {});
    client()->deliver({WebSocketEvent::Type::connected, {}, {}, 0});
    manager_.send(floatBuffer({0.5f}));
    manager_.closeSession();
    // The client is already released here; the frames come from the shared log.
    const std::vector<Frame> expected{{true, pcm16({16383})}, {false, R"({"type":"CloseStream"})"}};
    EXPECT_EQ(frames(), expected);
    EXPECT_TRUE(log_->record(0).closed);

    // A session that never connected is closed without the message.
    manager_.openSession(QStringLiteral("k"), {});
    manager_.send(floatBuffer({0.5f}));
    manager_.closeSession();
    // Closing drops the queued chunk, as there is no connection to send it on. finishSession is
    // the call that first sends what is waiting.
    EXPECT_TRUE(frames(1).empty());
    EXPECT_TRUE(log_->record(1).closed);
}

TEST_F(WebSocketManagerTest, ADroppedOrFailedConnectionIsReportedOnceAndStopsTheStream) {
    struct Case {
        const char* name;
        WebSocketEvent event;
        bool connectFirst;
    };
    const std::vector<Case> cases{
        {"peer closed", {WebSocketEvent::Type::disconnected, QStringLiteral("bye"), {}, 1011}, true},
        {"refused", {WebSocketEvent::Type::error, QStringLiteral("Connection refused"), {}, 0}, false},
    };
    std::size_t index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList failures;
        // Every round sets its own handler before opening its session, because the handler refers
        // to the list of that round.
        manager_.setFailureHandler([&](const QString& reason) { failures << reason; });
        manager_.openSession(QStringLiteral("k"), {});
        RecordingWebSocketClient* session = client(index++);
        if (c.connectFirst) {
            session->deliver({WebSocketEvent::Type::connected, {}, {}, 0});
        }
        manager_.send(floatBuffer({0.1f}));
        // One frame if the session was connected, none if it was refused and the chunk only
        // waited. Comparing with this number later shows that nothing more went out.
        const std::size_t framesBefore = log_->record(index - 1).frames.size();
        LogCapture log;
        session->deliver(c.event);
        // Repeating the event must leave the failure list at one entry.
        session->deliver(c.event);
        ASSERT_EQ(failures.size(), 1) << failures.join(u'|').toStdString();
        EXPECT_TRUE(failures.front().contains(c.event.text));
        EXPECT_FALSE(log.lines().isEmpty()) << "the failure is logged";
        EXPECT_FALSE(manager_.isConnected());
        // After the failure a chunk is neither sent nor queued.
        manager_.send(floatBuffer({0.2f}));
        EXPECT_EQ(log_->record(index - 1).frames.size(), framesBefore);
        EXPECT_EQ(manager_.backlogCount(), 0u);
        manager_.closeSession();
    }
}

TEST_F(WebSocketManagerTest, EventsOfAReleasedSessionAreIgnored) {
    int updates = 0;
    manager_.setUpdateHandler([&](const QString&, const std::vector<RecordingSegment>&, bool) { ++updates; });
    manager_.openSession(QStringLiteral("k"), {});
    WebSocketEvent result{WebSocketEvent::Type::text,
                          QStringLiteral(R"({"channel":{"alternatives":[{"transcript":"late"}]}})"),
                          {},
                          0};
    // Kept only to identify the first client: the second openSession releases it, and the pointer
    // is compared, not used to reach the object. The late events are therefore handed to the
    // manager directly.
    RecordingWebSocketClient* first = client();
    manager_.openSession(QStringLiteral("k"), {});
    // The first client is gone; an event that was already on its way names it.
    manager_.handleSocketEvent(result, first);
    // If this counted, the new session would be taken for connected and audio would go out before
    // its own connection is open.
    manager_.handleSocketEvent({WebSocketEvent::Type::connected, {}, {}, 0}, first);
    EXPECT_EQ(updates, 0);
    EXPECT_FALSE(manager_.isConnected());
    // The same result from the current client does arrive, so it was the sender and not the
    // message that had it ignored before.
    client(1)->deliver(result);
    EXPECT_EQ(updates, 1);
}

} // namespace
