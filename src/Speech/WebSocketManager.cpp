/*
 * Runs one live speech stream at a time over a WebSocket: openSession connects, send converts and
 * passes on audio, and finishSession or closeSession ends it. Audio that arrives before the
 * connection is up waits in a backlog, which goes out ahead of later audio. Socket events and
 * callers meet in state guarded by one mutex; an event is matched to the current socket first, so
 * a released session cannot disturb its successor. finishSession waits on a condition variable
 * that the event side signals when the stream has ended or failed.
 */
#include "Speech/WebSocketManager.h"

#include "Core/TimeUtilities.h"
#include "Core/WavEncoding.h"
#include "Foundation/Logging.h"
#include "Speech/CloudSpeechSettings.h"
#include "Speech/StreamingResult.h"

#include <chrono>
#include <nlohmann/json.hpp>

namespace {

// What the service expects before the socket closes: it then sends its last results, its
// metadata message, and closes the connection.
const QString closeStreamMessage = QStringLiteral(R"({"type":"CloseStream"})");

// Anything that is not a JSON object with the string "Metadata" as its type gives false, including
// text that does not parse.
bool isMetadataMessage(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const auto message = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!message.is_object()) {
        return false;
    }
    const auto type = message.find("type");
    return type != message.end() && type->is_string() && type->get<std::string>() == "Metadata";
}

} // namespace

WebSocketManager::WebSocketManager(WebSocketClientFactory factory, Clock clock)
    : clock_(std::move(clock)), factory_(std::move(factory)) {}

WebSocketManager::~WebSocketManager() {
    std::lock_guard lock(mutex_);
    releaseClient(false);
}

// Takes effect at the next openSession; a socket that already exists is kept.
void WebSocketManager::setClientFactory(WebSocketClientFactory factory) {
    std::lock_guard lock(mutex_);
    factory_ = std::move(factory);
}

std::int64_t WebSocketManager::now() const {
    return clock_ ? clock_() : currentTimeMillis();
}

// An earlier session is ended first and its state and backlog cleared, so none of its audio
// reaches the new stream. After each early return below there is no socket: send then drops its
// buffers and finishSession returns false.
void WebSocketManager::openSession(const QString& apiKey, const QStringList& keywords,
                                   const QString& language, bool diarize, int speakerOffset, int channels) {
    std::lock_guard lock(mutex_);
    releaseClient(true);
    speakerOffset_ = speakerOffset;
    openSessionStart_ = now();
    isConnected_ = false;
    dropped_ = false;
    finishing_ = false;
    finished_ = false;
    dataBuffer_.clear();

    const QUrl url = streamingURL(CloudSpeechSettings::speechStreamingAddress.read(), language, keywords,
                                  diarize, channels);
    if (!url.isValid()) {
        Logging::error({"Could not form the address of the speech stream; the session stays closed"});
        return;
    }
    if (!factory_) {
        Logging::error({"No WebSocket client is available; the session stays closed"});
        return;
    }
    WebSocketRequest request;
    request.url = url;
    request.headers = {{"Authorization", "Token " + apiKey.toUtf8()}};
    request.timeout = std::chrono::seconds(60);
    request.maximumMessageBytes = maximumStreamMessageBytes;
    socket_ = factory_(request);
    if (!socket_) {
        Logging::error({"Could not create the WebSocket client; the session stays closed"});
        return;
    }
    // Set before connect, so that not even the first event is missed. The handler holds a plain
    // pointer to this manager; the client passed along lets handleSocketEvent recognise events of
    // a released socket.
    socket_->setEventHandler(
        [this](const WebSocketEvent& event, WebSocketClient* client) { handleSocketEvent(event, client); });
    socket_->connect();
}

// Ends the stream and waits for its last results, which still reach the update handler meanwhile.
// False means there was no session, no connection, or one that dropped; running out of time alone
// still gives true. It must not be called on the thread that delivers the socket events, since
// they could not arrive while it waits.
bool WebSocketManager::finishSession(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!socket_) {
        return false;
    }
    // Without a live connection nothing can be delivered, so the backlog is discarded and there is
    // no wait.
    if (!isConnected_ || dropped_) {
        releaseClient(false);
        isConnected_ = false;
        dataBuffer_.clear();
        return false;
    }
    // The connection may have opened after the last chunk: no later send takes the backlog.
    flushBacklog();
    // Sent after the backlog, because the message marks the end of the audio.
    socket_->writeText(closeStreamMessage);
    // From here send refuses buffers, and a disconnect counts as the expected end and not as a
    // failure. It is set under the same lock as the write, so no chunk can slip in behind the
    // closing message.
    finishing_ = true;
    // The wait gives up the lock, which lets the event side take it and set the flags. The
    // condition is checked again at each wake-up, so a spurious one does not end the wait.
    if (!finishedChanged_.wait_for(lock, timeout, [this] { return finished_ || dropped_; })) {
        Logging::error(
            {"The speech service did not finish the stream in time; its last results are missing"});
    }
    const bool ended = !dropped_;
    releaseClient(false);
    isConnected_ = false;
    finishing_ = false;
    dataBuffer_.clear();
    return ended;
}

// Unlike finishSession this does not wait: the backlog is dropped, and results that come in after
// it are ignored because their socket is no longer the current one.
void WebSocketManager::closeSession() {
    std::lock_guard lock(mutex_);
    releaseClient(true);
    isConnected_ = false;
    finishing_ = false;
    dataBuffer_.clear();
}

// Under the lock.
void WebSocketManager::releaseClient(bool endStream) {
    if (!socket_) {
        return;
    }
    // The closing message goes only to a live connection; a socket still connecting or already
    // dropped is just closed.
    if (endStream && isConnected_ && !dropped_) {
        socket_->writeText(closeStreamMessage);
    }
    socket_->close();
    socket_.reset();
}

// An event that has already copied the previous handler may still call that one once after this
// returns.
void WebSocketManager::setUpdateHandler(UpdateHandler handler) {
    std::lock_guard lock(mutex_);
    updateHandler_ = std::move(handler);
}

void WebSocketManager::setFailureHandler(FailureHandler handler) {
    std::lock_guard lock(mutex_);
    failureHandler_ = std::move(handler);
}

// Each case checks and copies the shared state under the lock and lets go of it before calling a
// handler, so a handler may call back into the manager without finding the lock held.
void WebSocketManager::handleSocketEvent(const WebSocketEvent& event, WebSocketClient* client) {
    switch (event.type) {
    case WebSocketEvent::Type::connected: {
        std::optional<std::int64_t> started;
        {
            std::lock_guard lock(mutex_);
            // The null test matters: without it, a null client would match an empty socket_ and
            // pass for the current session.
            if (!client || client != socket_.get()) {
                return; // a released session
            }
            // The backlog is not sent here; the next send or finishSession does that.
            isConnected_ = true;
            started = openSessionStart_;
        }
        if (started) {
            Logging::debug(
                {QStringLiteral("Websocket connection established in %1ms").arg(now() - *started)});
        }
        return;
    }
    case WebSocketEvent::Type::text: {
        UpdateHandler handler;
        qint64 offset = 0;
        bool finishing = false;
        {
            std::lock_guard lock(mutex_);
            if (!client || client != socket_.get()) {
                return;
            }
            // Copied together, so that the handler, the offset and the finishing state belong to
            // the same moment.
            handler = updateHandler_;
            offset = speakerOffset_;
            finishing = finishing_;
        }
        // Messages without alternatives, such as the metadata message, give no result and pass the
        // handler by.
        const std::optional<StreamingResult> result = decodeStreamingResult(event.text.toUtf8(), offset);
        if (result && handler) {
            handler(result->transcript, result->segments, result->isFinal);
        }
        // The metadata message comes after the last result of a finished stream.
        if (finishing && isMetadataMessage(event.text)) {
            // Comes after the handler has run, so the last result is delivered before
            // finishSession wakes up.
            markFinished();
        }
        return;
    }
    case WebSocketEvent::Type::error: {
        {
            std::lock_guard lock(mutex_);
            if (!client || client != socket_.get()) {
                return;
            }
        }
        const QString reason =
            event.text.isEmpty()
                ? QStringLiteral("the connection to the speech service failed")
                : QStringLiteral("the connection to the speech service failed: ") + event.text;
        Logging::error({QStringLiteral("The speech stream could not connect: ") +
                        (event.text.isEmpty() ? QStringLiteral("no reason given") : event.text)});
        // If finishSession is waiting, this wakes it and makes it return false.
        reportFailure(reason);
        return;
    }
    case WebSocketEvent::Type::disconnected: {
        {
            std::lock_guard lock(mutex_);
            if (!client || client != socket_.get()) {
                return;
            }
            // This also ends the wait when the connection closes without a metadata message before
            // it.
            if (finishing_) {
                // The close that follows the end of the stream.
                finished_ = true;
                finishedChanged_.notify_all();
                return;
            }
        }
        // Code 1011 with the text "timeout" gives "code 1011: timeout"; without a text it is only
        // "code 1011".
        const QString why = event.text.isEmpty()
                                ? QStringLiteral("code %1").arg(event.closeCode)
                                : QStringLiteral("code %1: %2").arg(event.closeCode).arg(event.text);
        Logging::error({QStringLiteral("The speech service closed the stream with close code %1, reason: %2")
                            .arg(event.closeCode)
                            .arg(event.text.isEmpty() ? QStringLiteral("none given") : event.text)});
        reportFailure(QStringLiteral("the speech service closed the stream (%1)").arg(why));
        return;
    }
    case WebSocketEvent::Type::binary:
        return;
    }
}

void WebSocketManager::markFinished() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    finishedChanged_.notify_all();
}

// Reports at most one failure per session: when an error is followed by a disconnect, the second
// finds dropped_ set and returns. The socket itself stays in place until the session is finished,
// closed or replaced.
void WebSocketManager::reportFailure(const QString& reason) {
    FailureHandler handler;
    {
        std::lock_guard lock(mutex_);
        if (!socket_ || dropped_) {
            return;
        }
        dropped_ = true;
        isConnected_ = false;
        dataBuffer_.clear();
        handler = failureHandler_;
        finishedChanged_.notify_all();
    }
    if (handler) {
        handler(reason);
    }
}

void WebSocketManager::send(const PcmBufferPtr& buffer) {
    if (!buffer) {
        return;
    }
    // Converted before the lock is taken, so the work on the samples does not hold up socket
    // events.
    std::optional<QByteArray> bytes = int16Data(*buffer);
    // An empty binary frame tells the service that the audio has ended.
    if (!bytes || bytes->isEmpty()) {
        return;
    }
    std::lock_guard lock(mutex_);
    if (!socket_ || dropped_ || finishing_) {
        return; // no session, its connection is gone, or its end was sent: nothing would send this
    }
    if (!isConnected_) {
        dataBuffer_.push_back(std::move(*bytes));
        return;
    }
    // Earlier chunks go first, otherwise the service would hear the audio out of order.
    flushBacklog();
    socket_->writeBinary(*bytes);
}

// Under the lock, with a connected socket.
void WebSocketManager::flushBacklog() {
    if (dataBuffer_.empty()) {
        return;
    }
    Logging::debug({QStringLiteral("Sending backlogged data count: %1").arg(dataBuffer_.size())});
    for (const QByteArray& chunk : dataBuffer_) {
        socket_->writeBinary(chunk);
    }
    // Emptied so that the next send does not repeat these chunks.
    dataBuffer_.clear();
}

// Changes only the sample type: rate, channel count and frame count stay as they are, with no
// resampling or mixing. Gives null when the input has no float samples or the output cannot be
// made.
PcmBufferPtr WebSocketManager::convertToInt16Buffer(const PcmBuffer& buffer) {
    if (!buffer.hasFloatData()) {
        return nullptr;
    }
    const AudioStreamFormat format{AudioSampleType::int16, buffer.format().sampleRate,
                                   buffer.format().channels};
    // Made with the full capacity of the input; its length is set only once the samples have been
    // written.
    PcmBufferPtr output = PcmBuffer::make(format, buffer.frameCapacity());
    if (!output || !output->hasInt16Data()) {
        return nullptr;
    }
    const uint32_t frames = buffer.frameLength();
    for (uint32_t channel = 0; channel < format.channels; ++channel) {
        const float* in = buffer.floatChannel(channel);
        int16_t* out = output->int16Channel(channel);
        if (!in || !out) {
            return nullptr;
        }
        for (uint32_t frame = 0; frame < frames; ++frame) {
            out[frame] = wavSampleValue(in[frame]);
        }
    }
    output->setFrameLength(frames);
    return output;
}

std::optional<QByteArray> WebSocketManager::int16Data(const PcmBuffer& buffer) {
    const PcmBufferPtr converted = convertToInt16Buffer(buffer);
    if (!converted) {
        Logging::error({"Failed to convert"});
        return std::nullopt;
    }
    const int16_t* samples = converted->int16Channel(0);
    // Left uninitialised because the loop writes both bytes of every frame.
    QByteArray bytes(qsizetype(converted->frameLength()) * 2, Qt::Uninitialized);
    for (uint32_t frame = 0; frame < converted->frameLength(); ++frame) {
        // The low byte goes first whatever the machine's own byte order: -2 is 0xFFFE and is
        // stored as FE FF. The unsigned type keeps the sign out of the shift.
        const auto value = uint16_t(samples[frame]);
        bytes[qsizetype(frame) * 2] = char(value & 0xFFu);
        bytes[qsizetype(frame) * 2 + 1] = char(value >> 8);
    }
    return bytes;
}

bool WebSocketManager::isConnected() const {
    std::lock_guard lock(mutex_);
    return isConnected_;
}

// Can be true while isConnected is false: during connecting, and after a drop until the session is
// released.
bool WebSocketManager::hasSocket() const {
    std::lock_guard lock(mutex_);
    return socket_ != nullptr;
}

std::size_t WebSocketManager::backlogCount() const {
    std::lock_guard lock(mutex_);
    return dataBuffer_.size();
}

bool WebSocketManager::hasUpdateHandler() const {
    std::lock_guard lock(mutex_);
    return updateHandler_ != nullptr;
}

// Keeps its value after a session ends, and openSession sets it even when no socket comes of it.
std::optional<std::int64_t> WebSocketManager::openSessionStart() const {
    std::lock_guard lock(mutex_);
    return openSessionStart_;
}

int WebSocketManager::speakerOffset() const {
    std::lock_guard lock(mutex_);
    return speakerOffset_;
}
