// The streaming session over the real WebSocket client against a scripted server on 127.0.0.1.

#include "Platform/linux/network/QtWebSocketClient.h"
#include "Speech/CloudSpeechSettings.h"
#include "Speech/WebSocketManager.h"
#include "support/FixtureWebSocketServer.h"
#include "support/TestEnvironment.h"

#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// The capacity passed to make does not count as content. Until setFrameLength is called the buffer
// holds no samples, and send puts nothing on the wire for such a buffer.
PcmBufferPtr floatBuffer(const std::vector<float>& samples) {
    PcmBufferPtr buffer = PcmBuffer::make(recordingFormat(), uint32_t(samples.size()));
    std::copy(samples.begin(), samples.end(), buffer->floatChannel(0));
    buffer->setFrameLength(uint32_t(samples.size()));
    return buffer;
}

struct Update {
    QString text;
    std::vector<RecordingSegment> segments;
    bool isFinal = false;
};

class StreamingSessionTest : public testing::Test {
protected:
    // The server is started before its address is read and written to the settings, so an
    // openSession in a test body reaches it. The two handlers only append to the fixture's lists,
    // which the tests then poll.
    void SetUp() override {
        ASSERT_TRUE(server_.start());
        CloudSpeechSettings::speechStreamingAddress.write(server_.baseUrl());
        manager_.setUpdateHandler(
            [this](const QString& text, const std::vector<RecordingSegment>& segments, bool isFinal) {
                updates_.push_back({text, segments, isFinal});
            });
        manager_.setFailureHandler([this](const QString& reason) { failures_ << reason; });
    }
    void TearDown() override {
        manager_.closeSession();
        // The predicate is never true, so this waits out the full 50 ms after the close instead of
        // waiting for a condition.
        TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(50));
        TestEnvironment::keepAddressesLocal();
    }

    // Counts text and binary frames alike, in the newest session. The emptiness check comes first
    // because back() on an empty list is undefined, and the list is empty until the server has a
    // session. A timeout gives false, so callers assert on the result.
    bool waitForFrames(std::size_t count) {
        return TestEnvironment::waitUntil([&] {
            return !server_.sessions().empty() && server_.sessions().back().received.size() >= count;
        });
    }

    FixtureWebSocketServer server_;
    WebSocketManager manager_{QtWebSocketClient::factory()};
    // Members are destroyed in reverse order, so these lists go before the manager whose handlers
    // write to them. The session therefore has to be closed in TearDown, while they still exist.
    std::vector<Update> updates_;
    QStringList failures_;
};

TEST_F(StreamingSessionTest, StreamsAudioInCaptureOrderAndHandsOnSplitResults) {
    server_.setOutgoingFrameSize(16); // every result arrives in several frames
    manager_.openSession(QStringLiteral("live-key"), {QStringLiteral("Zoë Smith")}, QStringLiteral("en"));
    // Captured before the connection is open.
    manager_.send(floatBuffer({0.1f, 0.2f}));
    manager_.send(floatBuffer({0.3f}));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return manager_.isConnected(); }));
    // The two earlier chunks leave the backlog together with this one and ahead of it, which gives
    // the three frames awaited next.
    manager_.send(floatBuffer({-0.4f}));
    ASSERT_TRUE(waitForFrames(3));

    const auto& session = server_.sessions().front();
    // In the keyword, ë becomes its two UTF-8 bytes, %C3%AB, and the space becomes %20.
    EXPECT_EQ(session.target, "/v1/listen?encoding=linear16&diarize=false&sample_rate=16000&channels=1"
                              "&smart_format=true&interim_results=true&model=nova-2&language=en"
                              "&keywords=Zo%C3%AB%20Smith");
    EXPECT_EQ(session.header("Authorization"), "Token live-key");
    // The expected bytes come from the same conversion that send uses, so this checks order and
    // framing: one frame for each buffer, with nothing merged or split. It does not check the
    // sample values themselves.
    const std::vector<QByteArray> expected{WebSocketManager::int16Data(*floatBuffer({0.1f, 0.2f})).value(),
                                           WebSocketManager::int16Data(*floatBuffer({0.3f})).value(),
                                           WebSocketManager::int16Data(*floatBuffer({-0.4f})).value()};
    EXPECT_EQ(session.binaryFrames(), expected);

    server_.sendText(
        QStringLiteral(R"({"channel":{"alternatives":[{"transcript":"hello",)"
                       R"("words":[{"punctuated_word":"Hello","start":0.1,"end":0.4,"confidence":0.8}]}]},)"
                       R"("is_final":false})"));
    server_.sendText(QStringLiteral(R"({"channel":{"alternatives":[{"transcript":"hello world",)"
                                    R"("words":[{"punctuated_word":"Hello","start":0.1,"end":0.4},)"
                                    R"({"punctuated_word":"world.","start":0.5,"end":0.9,"speaker":0}]}]},)"
                                    R"("is_final":true})"));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return updates_.size() == 2; }));
    EXPECT_EQ(updates_[0].text, QStringLiteral("hello"));
    EXPECT_FALSE(updates_[0].isFinal);
    EXPECT_EQ(updates_[1].text, QStringLiteral("hello world"));
    EXPECT_TRUE(updates_[1].isFinal);
    ASSERT_EQ(updates_[1].segments.size(), 2u);
    // The message gives this word no confidence, which reads as 0. Its speaker 0 stays 0 because
    // the session was opened without a speaker offset.
    EXPECT_EQ(updates_[1].segments[1], (RecordingSegment{QStringLiteral("world."), 0.5f, 0.9f, 0.0f, 0}));

    manager_.closeSession();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return server_.sessions().front().closedByClient; }));
    const auto& closed = server_.sessions().front();
    // Three audio frames and the closing text message. The message has to be the last one, since
    // it tells the service that no more audio follows.
    ASSERT_EQ(closed.received.size(), 4u);
    EXPECT_EQ(closed.received.back(),
              (FixtureWebSocketServer::Frame{false, QByteArrayLiteral(R"({"type":"CloseStream"})")}));
    // 1000 is the WebSocket status for a normal closure.
    EXPECT_EQ(closed.closeCode, 1000);
    EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
}

TEST_F(StreamingSessionTest, ADroppedConnectionIsNoticed) {
    manager_.openSession(QStringLiteral("k"), {});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return manager_.isConnected(); }));
    server_.dropConnection();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !failures_.isEmpty(); }));
    EXPECT_FALSE(manager_.isConnected());
    // Audio sent after the loss is dropped, not queued: no connection is coming that would take
    // it, and a queue would grow for as long as the recording lasts.
    manager_.send(floatBuffer({0.1f}));
    EXPECT_EQ(manager_.backlogCount(), 0u);
}

TEST_F(StreamingSessionTest, AServerCloseIsNoticed) {
    manager_.openSession(QStringLiteral("k"), {});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return manager_.isConnected(); }));
    server_.closeSession();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !failures_.isEmpty(); }));
    // The reason must carry the server's close code, here 1001, which stands for "going away" in
    // the WebSocket protocol.
    EXPECT_TRUE(failures_.front().contains(QStringLiteral("1001"))) << failures_.front().toStdString();
}

// A result message past its bound is not read: the stream ends and says why, the recording goes
// on without live text.
TEST_F(StreamingSessionTest, AMessageLargerThanTheBoundEndsTheStream) {
    manager_.openSession(QStringLiteral("k"), {});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return manager_.isConnected(); }));
    const QString result = QStringLiteral(R"({"channel":{"alternatives":[{"transcript":"%1","words":[]}]},)"
                                          R"("is_final":true})");
    // The JSON around the transcript takes 75 characters, all ASCII, so this message ends up 25
    // bytes below the bound. The later one, with a transcript as long as the bound itself, is 75
    // bytes above it.
    server_.sendText(result.arg(QString(int(maximumStreamMessageBytes) - 100, u'a')));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return updates_.size() == 1; })) << "below the bound";
    server_.setOutgoingFrameSize(64 * 1024); // the bound holds for the message, not only for a frame
    server_.sendText(result.arg(QString(int(maximumStreamMessageBytes), u'b')));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !failures_.isEmpty(); }));
    // 1009 is the WebSocket status for a message that is too big.
    EXPECT_TRUE(failures_.front().contains(QStringLiteral("1009")) &&
                failures_.front().contains(QStringLiteral("Received message is too big.")))
        << failures_.front().toStdString();
    EXPECT_EQ(updates_.size(), 1u);
    EXPECT_FALSE(manager_.isConnected());
}

TEST_F(StreamingSessionTest, ARefusedConnectionIsReported) {
    quint16 port = 0;
    {
        // Listening on port 0 lets the system choose a free port. The probe closes at the end of
        // the block, which leaves a port number where nobody listens, so the connection is
        // refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    // Replaces the address from SetUp, and has to happen before openSession builds its request.
    CloudSpeechSettings::speechStreamingAddress.write(QStringLiteral("ws://127.0.0.1:%1").arg(port));
    manager_.openSession(QStringLiteral("k"), {});
    manager_.send(floatBuffer({0.1f}));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !failures_.isEmpty(); }));
    EXPECT_FALSE(manager_.isConnected());
    // The chunk was handed over before the failure was known; the failure has to empty the backlog
    // as well.
    EXPECT_EQ(manager_.backlogCount(), 0u);
}

TEST_F(StreamingSessionTest, AClosedSessionDeliversNothingMore) {
    manager_.openSession(QStringLiteral("k"), {});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return manager_.isConnected(); }));
    manager_.closeSession();
    server_.sendText(
        QStringLiteral(R"({"channel":{"alternatives":[{"transcript":"late"}]},"is_final":true})"));
    // The absence of an update cannot be waited for, so the test lets 200 ms pass and then looks.
    // The failure list must stay empty too: a close asked for by the client is no failure.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(updates_.empty());
    EXPECT_TRUE(failures_.isEmpty());
}

} // namespace
