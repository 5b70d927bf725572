/*
 * Serves scripted replies over HTTP on the loopback address from a thread of its own. The server,
 * its connections and their timers live on that thread, while the test calls in from outside:
 * replies and recorded requests are shared under a mutex, and other work is posted to the thread.
 * Each accepted socket gets a Connection that gathers one request, asks the Worker for the
 * matching reply, writes it and closes. Large bodies are written in pieces as the socket drains,
 * and a reply can be delayed, held midway, cut short or sent in timed chunks.
 */
#include "support/FixtureHttpServer.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <mutex>

namespace {

// The generated pattern repeats after this many bytes, which also bounds a single write of it.
constexpr qint64 patternBytes = 1024 * 1024;
// writeMore() stops queueing once this much waits in the socket, so a huge generated body never
// sits in memory as a whole.
constexpr qint64 writeAheadBytes = 4 * 1024 * 1024;

// Built once on first use and shared; the initialization of a local static is thread-safe, which
// matters as both the server thread and a test calling generatedBody() get here.
const QByteArray& pattern() {
    static const QByteArray block = [] {
        QByteArray bytes(patternBytes, Qt::Uninitialized);
        for (qint64 index = 0; index < patternBytes; ++index) {
            // Gives 17, 148, 23 and so on for the indexes 0, 1 and 2. As 131 is odd, 256
            // neighbouring bytes are all different, so a shifted or missing piece shows up in a
            // comparison.
            bytes[index] = char((index * 131 + 17) & 0xff);
        }
        return bytes;
    }();
    return block;
}

// The lines of a request's head, each ended by CR LF as HTTP ends them: a bare line feed stays
// inside its line.
QList<QByteArray> headLines(const QByteArray& head) {
    QList<QByteArray> lines;
    // The bound includes the size itself, so an empty head gives one empty line. For "a\r\nb" the
    // starts are 0 and 3, and the next start, 6, ends the loop.
    for (qsizetype from = 0; from <= head.size();) {
        qsizetype end = head.indexOf("\r\n", from);
        if (end < 0) {
            end = head.size();
        }
        lines.append(head.mid(from, end - from));
        from = end + 2;
    }
    return lines;
}

// A header value without the spaces and tabs around it; any other character it holds is kept.
QByteArray headerValue(QByteArray text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.isEmpty() && blank(text.front())) {
        text.remove(0, 1);
    }
    while (!text.isEmpty() && blank(text.back())) {
        text.chop(1);
    }
    return text;
}

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// One accepted connection: reads one request, then writes its reply.
class Connection : public QObject {
public:
    Connection(QTcpSocket* socket, FixtureHttpServer::Worker& worker, QObject* parent);

    void releaseHold();

private:
    void readRequest();
    void answer(const FixtureHttpServer::Reply& reply, bool headOnly);
    void writeMore();
    void writeChunk(size_t index);
    void finish();

    QTcpSocket* socket_;
    FixtureHttpServer::Worker& worker_;
    QByteArray buffer_;
    bool answered_ = false;
    FixtureHttpServer::Reply reply_;
    // A negative value tells writeMore() to leave the connection alone, either because chunks are
    // sent by timer or because the reply is finished.
    qint64 bodyTotal_ = 0; // bytes of body to send
    qint64 sent_ = 0;
    bool held_ = false;
};

} // namespace

// Owns the server thread and what is shared with it. The Worker object itself stays on the thread
// that created it; context_ is moved over and serves as the address for work to be run on the
// server thread.
class FixtureHttpServer::Worker : public QObject {
public:
    Worker() {
        context_.moveToThread(&thread_);
        thread_.start();
    }
    ~Worker() override {
        // Sockets and timers must be destroyed on their own thread, so the server, which owns the
        // connections, goes there before the thread is stopped. The call blocks, so destroying the
        // Worker from the server thread would deadlock.
        QMetaObject::invokeMethod(
            &context_, [this] { server_.reset(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    bool start() {
        bool listening = false;
        // Blocking keeps the captured local alive until the lambda has run, and makes port_
        // readable by the caller once start() returns.
        QMetaObject::invokeMethod(
            &context_,
            [this, &listening] {
                server_ = std::make_unique<QTcpServer>();
                QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] {
                    // One signal may stand for several waiting connections, so the queue is
                    // emptied each time.
                    while (QTcpSocket* socket = server_->nextPendingConnection()) {
                        // Connections delete themselves on disconnect, which leaves null pointers
                        // here; they are swept out before a new one is added.
                        std::erase_if(connections_, [](const QPointer<Connection>& c) { return c.isNull(); });
                        connections_.emplace_back(new Connection(socket, *this, server_.get()));
                    }
                });
                // Port 0 lets the system pick a free port, which is then read back for port().
                listening = server_->listen(QHostAddress::LocalHost, 0);
                port_ = server_->serverPort();
            },
            Qt::BlockingQueuedConnection);
        return listening;
    }

    quint16 port() const { return port_; }

    void setReply(const QByteArray& key, Reply reply) {
        // Setting the same key again replaces the reply for later requests. One already being
        // answered keeps its own copy.
        std::lock_guard lock(mutex_);
        replies_.insert(key, std::move(reply));
    }

    // Records the request, then tries keys from the most exact to the loosest. "HEAD /a?x=1" looks
    // for itself, then "HEAD /a", then "GET /a?x=1", and ends with a 404. Requests without a
    // matching reply are recorded too.
    Reply replyFor(const Request& request) {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        const QByteArray method = request.method == "HEAD" ? QByteArray("HEAD") : request.method;
        if (const auto found = replies_.find(method + ' ' + request.target); found != replies_.end()) {
            return *found;
        }
        // A reply set for the path alone answers it with any query.
        if (const qsizetype query = request.target.indexOf('?'); query >= 0) {
            if (const auto found = replies_.find(method + ' ' + request.target.left(query));
                found != replies_.end()) {
                return *found;
            }
        }
        // A HEAD request is answered like the GET of the same target, without its body.
        if (method == "HEAD") {
            if (const auto found = replies_.find("GET " + request.target); found != replies_.end()) {
                return *found;
            }
        }
        return Reply::text(404, "not found");
    }

    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    void release() {
        // Posted without waiting, so the hold may end slightly after this returns. The flag is
        // never cleared: a release that comes before the hold point is reached lets later replies
        // run through without stopping.
        QMetaObject::invokeMethod(&context_, [this] {
            released_ = true;
            // There is no server before start() has run; the flag set above still counts for later
            // connections.
            if (!server_) {
                return;
            }
            for (const QPointer<Connection>& connection : connections_) {
                if (connection) {
                    connection->releaseHold();
                }
            }
        });
    }

    bool released() const { return released_; }

private:
    QThread thread_;
    QObject context_;
    std::unique_ptr<QTcpServer> server_;
    std::vector<QPointer<Connection>> connections_; // server thread only
    quint16 port_ = 0;
    mutable std::mutex mutex_;
    QHash<QByteArray, Reply> replies_;
    std::vector<Request> requests_;
    bool released_ = false; // touched on the server thread only
};

namespace {

Connection::Connection(QTcpSocket* socket, FixtureHttpServer::Worker& worker, QObject* parent)
    : QObject(parent), socket_(socket), worker_(worker) {
    // The socket now dies with its connection rather than with the server.
    socket_->setParent(this);
    connect(socket_, &QTcpSocket::readyRead, this, &Connection::readRequest);
    connect(socket_, &QTcpSocket::bytesWritten, this, &Connection::writeMore);
    connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    // Data may have arrived before the signals were connected, so what is already there is read
    // now.
    readRequest();
}

void Connection::readRequest() {
    // A connection serves one request; later bytes are drained and dropped.
    if (answered_) {
        socket_->readAll();
        return;
    }
    // A request may arrive in several pieces. Each call adds to the buffer and parses again from
    // the start until head and body are complete.
    buffer_.append(socket_->readAll());
    const qsizetype headerEnd = buffer_.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        return;
    }
    FixtureHttpServer::Request request;
    const QList<QByteArray> lines = headLines(buffer_.left(headerEnd));
    // "GET /a HTTP/1.1" splits into the method GET and the target /a. value() gives an empty text
    // for a missing part, so a malformed line does not read out of range.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qint64 contentLength = 0;
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QByteArray& line = lines[index];
        const qsizetype colon = line.indexOf(':');
        // Skips lines without a colon and lines with nothing before it.
        if (colon <= 0) {
            continue;
        }
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = headerValue(line.mid(colon + 1));
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            contentLength = value.toLongLong();
        }
    }
    // The 4 is the blank-line terminator. With the head ending at 50 and a length of 10, the
    // buffer must reach 64 bytes before the request counts as complete.
    if (buffer_.size() - (headerEnd + 4) < contentLength) {
        return;
    }
    request.body = buffer_.mid(headerEnd + 4, contentLength);
    // Set before any delay, so that bytes arriving while the reply waits do not cause a second
    // answer.
    answered_ = true;
    const FixtureHttpServer::Reply reply = worker_.replyFor(request);
    const bool headOnly = request.method == "HEAD";
    if (reply.delay.count() > 0) {
        // The timer is bound to this connection and does not fire once the connection is gone; the
        // reply is captured by value because the local one ends here.
        QTimer::singleShot(reply.delay, this, [this, reply, headOnly] { answer(reply, headOnly); });
    } else {
        answer(reply, headOnly);
    }
}

void Connection::answer(const FixtureHttpServer::Reply& reply, bool headOnly) {
    reply_ = reply;
    if (!reply.chunks.empty() && !headOnly) {
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
        for (const auto& [name, value] : reply.headers) {
            head += name + ": " + value + "\r\n";
        }
        head += "Connection: close\r\n\r\n";
        // Must come before the write and the flush: the flush can report written bytes, and
        // writeMore() would take the body total of 0 for a finished reply and close the
        // connection.
        bodyTotal_ = -1; // the chunk timer writes the body, not writeMore
        socket_->write(head);
        socket_->flush();
        writeChunk(0);
        return;
    }
    const qint64 bodyLength = reply.generatedBodyBytes ? *reply.generatedBodyBytes : reply.body.size();
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    // A length given by the reply is announced even when it differs from the bytes that will be
    // sent.
    const std::optional<qint64> announced = reply.announcedLength ? *reply.announcedLength : bodyLength;
    if (announced) {
        head += "Content-Length: " + QByteArray::number(*announced) + "\r\n";
    }
    for (const auto& [name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    socket_->write(head);
    // A HEAD reply announces the length but sends no body, so writeMore() finishes right away.
    bodyTotal_ = headOnly ? 0 : bodyLength;
    if (reply.closeAfterBytes) {
        // Cuts only what is sent, not what was announced: a body of 1000 with a cut at 300
        // announces 1000, sends 300 and closes.
        bodyTotal_ = std::min(bodyTotal_, *reply.closeAfterBytes);
    }
    writeMore();
}

// Runs after the head is queued, whenever the socket has written something, and when a hold ends.
// sent_ carries the position between calls, so each one continues where the last stopped.
void Connection::writeMore() {
    if (!answered_ || bodyTotal_ < 0) {
        return;
    }
    while (sent_ < bodyTotal_ && socket_->bytesToWrite() < writeAheadBytes) {
        // Stops with the connection open. A hold point at or beyond the body total has no effect,
        // since the loop ends first.
        if (reply_.holdAfterBytes && sent_ >= *reply_.holdAfterBytes && !worker_.released()) {
            held_ = true;
            return;
        }
        qint64 limit = bodyTotal_;
        if (reply_.holdAfterBytes && !worker_.released()) {
            // Keeps a write from passing the hold point. Holding a pattern body at 1500000 sends
            // 1048576 bytes, then 451424, and then stops exactly there.
            limit = std::min(limit, *reply_.holdAfterBytes);
        }
        if (reply_.generatedBodyBytes && sent_ < reply_.generatedStart.size()) {
            const qint64 count = std::min(limit, qint64(reply_.generatedStart.size())) - sent_;
            socket_->write(reply_.generatedStart.constData() + sent_, count);
            sent_ += count;
        } else if (reply_.generatedBodyBytes) {
            // The pattern follows the position in the whole body, not the end of the start bytes:
            // after a 10-byte start it goes on at its byte 10. generatedBody() relies on the same
            // rule.
            const qint64 offset = sent_ % patternBytes;
            const qint64 count = std::min(limit - sent_, patternBytes - offset);
            socket_->write(pattern().constData() + offset, count);
            sent_ += count;
        } else {
            const qint64 count = limit - sent_;
            socket_->write(reply_.body.constData() + sent_, count);
            sent_ += count;
        }
    }
    if (sent_ >= bodyTotal_) {
        finish();
    }
}

void Connection::writeChunk(size_t index) {
    // The close comes one interval after the last chunk: two chunks at 100 ms go out at 0 and 100,
    // and the connection closes at 200.
    if (index >= reply_.chunks.size()) {
        socket_->disconnectFromHost();
        return;
    }
    socket_->write(reply_.chunks[index]);
    // Pushes each chunk out now, so that it is not gathered with the next one.
    socket_->flush();
    QTimer::singleShot(reply_.chunkInterval, this, [this, index] { writeChunk(index + 1); });
}

void Connection::releaseHold() {
    // Only a stopped connection needs the push; one still writing sees the release in its next
    // pass through writeMore().
    if (held_) {
        held_ = false;
        writeMore();
    }
}

void Connection::finish() {
    // Prevents later written-bytes signals from finishing again. The disconnect still lets queued
    // data go out before the socket closes.
    bodyTotal_ = -1;
    socket_->disconnectFromHost();
}

} // namespace

// Header names match without regard to case and the first match wins. A missing header and one
// with an empty value both give an empty result.
QByteArray FixtureHttpServer::Request::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

FixtureHttpServer::Reply FixtureHttpServer::Reply::text(int status, QByteArray body, QByteArray contentType) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    return reply;
}

FixtureHttpServer::Reply FixtureHttpServer::Reply::redirect(int status, const QByteArray& location) {
    Reply reply;
    reply.status = status;
    reply.headers.append(qMakePair(QByteArray("Location"), location));
    return reply;
}

FixtureHttpServer::Reply FixtureHttpServer::Reply::generated(qint64 bytes, QByteArray start) {
    Reply reply;
    // Only the size is stored; the bytes are made during writing, so a very large body costs
    // little memory.
    reply.generatedBodyBytes = bytes;
    reply.generatedStart = std::move(start);
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
    return reply;
}

FixtureHttpServer::Reply FixtureHttpServer::Reply::chunked(int status, std::vector<QByteArray> chunks,
                                                           QByteArray contentType) {
    Reply reply;
    reply.status = status;
    // A non-empty list selects the timed path in answer(), which sends no automatic
    // Content-Length; the closing of the connection marks the end of the body.
    reply.chunks = std::move(chunks);
    reply.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    return reply;
}

FixtureHttpServer::FixtureHttpServer() : worker_(std::make_unique<Worker>()) {}

// Defined here because the unique_ptr needs the complete Worker type to delete it.
FixtureHttpServer::~FixtureHttpServer() = default;

bool FixtureHttpServer::start() {
    return worker_->start();
}

quint16 FixtureHttpServer::port() const {
    return worker_->port();
}

// Meaningful only after a successful start(), as the port is 0 until then.
QString FixtureHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void FixtureHttpServer::setReply(const QByteArray& method, const QByteArray& target, Reply reply) {
    worker_->setReply(method + ' ' + target, std::move(reply));
}

void FixtureHttpServer::release() {
    worker_->release();
}

std::vector<FixtureHttpServer::Request> FixtureHttpServer::requests() const {
    return worker_->requests();
}

int FixtureHttpServer::requestCount(const QByteArray& method, const QByteArray& target) const {
    int count = 0;
    for (const Request& request : requests()) {
        // The target must match exactly, query included: a request for /a?x=1 does not count for
        // /a, although it may have been answered by the reply for /a.
        count += request.method == method && request.target == target ? 1 : 0;
    }
    return count;
}

// Builds the bytes that a generated() reply with the same arguments sends, for comparison with
// what a client received.
QByteArray FixtureHttpServer::generatedBody(qint64 bytes, const QByteArray& start) {
    QByteArray body;
    body.reserve(bytes);
    while (body.size() < bytes) {
        body.append(pattern().left(std::min(patternBytes, bytes - body.size())));
    }
    // Overwrites the beginning without changing the size; with 3 bytes and a 5-byte start, only
    // the first 3 bytes of the start are used.
    body.replace(0, std::min(qint64(start.size()), bytes), start.left(bytes));
    return body;
}
