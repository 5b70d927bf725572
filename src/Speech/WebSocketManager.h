#pragma once

// One streaming session with the speech service: audio goes out as 16-bit frames while the user
// speaks (never an empty one, which would end the stream), results come back as text with timed segments,
// final or interim. Audio captured before the connection is open waits in a backlog and goes out first with
// the first chunk after it.
//
// Threads: `send` runs on the capture thread, `openSession` and `closeSession` on the dictation's
// task, the client's events (and so the update handler) on the main thread. One lock guards the
// client, the connection flag and the backlog, and a flush of the backlog happens under it
// together with the new chunk, so chunks leave in capture order.
//
// Each session starts clean: nothing captured for an earlier session is ever sent in a later one.
// A connection that fails or drops is reported through the failure handler, with a reason for
// the user (the close code and the service's reason when it closed the stream) and a log line;
// audio sent after that is dropped (the recording itself keeps it). Finishing tells the service
// that the stream has ended and waits, for a bounded time, for its last results and its close;
// closing ends the session at once.

#include "Audio/PcmBuffer.h"
#include "Platform/WebSocketClient.h"
#include "Speech/RecordingSegment.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class WebSocketManager {
public:
    using UpdateHandler = std::function<void(const QString& transcript,
                                             const std::vector<RecordingSegment>& segments, bool isFinal)>;
    using FailureHandler = std::function<void(const QString& reason)>;
    using Clock = std::function<std::int64_t()>;

    // Without a factory no session can open (each attempt logs an error).
    explicit WebSocketManager(WebSocketClientFactory factory = {}, Clock clock = {});
    ~WebSocketManager();

    WebSocketManager(const WebSocketManager&) = delete;
    WebSocketManager& operator=(const WebSocketManager&) = delete;

    void setClientFactory(WebSocketClientFactory factory);

    // Starts connecting and returns at once; failures are logged and reported later.
    void openSession(const QString& apiKey, const QStringList& keywords,
                     const QString& language = QStringLiteral("en"), bool diarize = false,
                     int speakerOffset = 0, int channels = 1);
    // Sends the end of the stream, then waits until the service has sent its last results and
    // closed the connection (or its metadata message came), at most `timeout`, and releases the
    // session. True when the stream stayed connected to the end (its results are then all there
    // is, even when the service did not finish in time); false when it never connected or
    // failed. Blocks the calling thread:
    // never call it on the main thread, where the last results arrive.
    bool finishSession(std::chrono::milliseconds timeout);
    void closeSession();
    void setUpdateHandler(UpdateHandler handler);
    void setFailureHandler(FailureHandler handler);
    void send(const PcmBufferPtr& buffer);
    void handleSocketEvent(const WebSocketEvent& event, WebSocketClient* client);

    // None unless the buffer has float samples.
    static PcmBufferPtr convertToInt16Buffer(const PcmBuffer& buffer);
    // The first channel's 16-bit little-endian bytes; none (and "Failed to convert") without float samples.
    static std::optional<QByteArray> int16Data(const PcmBuffer& buffer);

    bool isConnected() const;
    bool hasSocket() const;
    std::size_t backlogCount() const;
    bool hasUpdateHandler() const;
    std::optional<std::int64_t> openSessionStart() const;
    int speakerOffset() const;

private:
    std::int64_t now() const;
    void releaseClient(bool endStream);
    void flushBacklog();
    void reportFailure(const QString& reason);
    void markFinished();

    Clock clock_;
    mutable std::mutex mutex_;
    WebSocketClientFactory factory_;
    std::unique_ptr<WebSocketClient> socket_;
    UpdateHandler updateHandler_;
    FailureHandler failureHandler_;
    bool isConnected_ = false;
    bool dropped_ = false;   // the current session's connection failed or was closed by the peer
    bool finishing_ = false; // the end of the stream was sent; the service's close is expected
    bool finished_ = false;  // the service finished the stream after the end was sent
    std::condition_variable finishedChanged_;
    std::vector<QByteArray> dataBuffer_;
    std::optional<std::int64_t> openSessionStart_;
    int speakerOffset_ = 0;
};
