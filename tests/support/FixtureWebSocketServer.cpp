/*
 * Runs a WebSocket server on the loopback address and keeps a record of each session that outlives
 * its socket. A new connection leads to accept(), which adds one entry each to sessions_, sockets_
 * and closing_, so one index means the same session in the three vectors. Socket signals then
 * write into that record, and the public calls find a socket by index through Worker::socket().
 * Nothing is locked: the event loop that delivers the signals has to run before frames and closes
 * show up in sessions().
 */
#include "support/FixtureWebSocketServer.h"

#include <QHostAddress>
#include <QNetworkRequest>
#include <QPointer>
#include <QWebSocket>
#include <QWebSocketServer>

class FixtureWebSocketServer::Worker {
public:
    Worker() : server_(QStringLiteral("fixture"), QWebSocketServer::NonSecureMode) {
        QObject::connect(&server_, &QWebSocketServer::newConnection, &server_, [this] { accept(); });
    }

    ~Worker() {
        // The sockets go here, while the vectors their handlers write to still exist. Left to
        // server_, their parent, they would go after those vectors, because server_ is the first
        // member and so the last destroyed.
        for (const QPointer<QWebSocket>& socket : sockets_) {
            if (socket) {
                socket->abort();
                delete socket.data();
            }
        }
    }

    void accept() {
        while (QWebSocket* socket = server_.nextPendingConnection()) {
            // Handlers capture this index and not a reference, because a later push_back may move
            // the sessions in memory.
            const std::size_t index = sessions_.size();
            Session session;
            const QNetworkRequest request = socket->request();
            session.target = request.url().path(QUrl::FullyEncoded).toLatin1();
            if (request.url().hasQuery()) {
                // The "?" is put back by hand because query() leaves it out: path "/listen" with
                // query "a=1" is recorded as "/listen?a=1".
                session.target += '?' + request.url().query(QUrl::FullyEncoded).toLatin1();
            }
            for (const QByteArray& name : request.rawHeaderList()) {
                session.headers.append({name, request.rawHeader(name)});
            }
            sessions_.push_back(session);
            sockets_.push_back(socket);
            if (frameSize_ > 0) {
                socket->setOutgoingFrameSize(frameSize_);
            }
            QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                             [this, index](const QByteArray& data) {
                                 sessions_[index].received.push_back({true, data});
                             });
            QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                             [this, index](const QString& text) {
                                 sessions_[index].received.push_back({false, text.toUtf8()});
                             });
            QObject::connect(socket, &QWebSocket::disconnected, socket, [this, index, socket] {
                // After an abnormal disconnection the record keeps its defaults, closedByClient
                // false and closeCode 0.
                if (socket->closeCode() != QWebSocketProtocol::CloseCodeAbnormalDisconnection) {
                    sessions_[index].closedByClient = !closing_[index];
                    sessions_[index].closeCode = int(socket->closeCode());
                }
                // Deletion waits for the event loop because the socket is still emitting this
                // signal; its QPointer in sockets_ then turns null.
                socket->deleteLater();
            });
            closing_.push_back(false);
        }
    }

    QWebSocket* socket(int index) {
        // With three sessions, -1 resolves to 2; with none it stays -1 and the result is null. The
        // result is also null for a session whose socket has been deleted.
        const int at = index < 0 ? int(sockets_.size()) - 1 : index;
        if (at < 0 || at >= int(sockets_.size())) {
            return nullptr;
        }
        // Keeps the resolved index, so that callers given -1 know which closing_ entry to set.
        lastIndex_ = at;
        return sockets_[std::size_t(at)].data();
    }

    QWebSocketServer server_;
    std::vector<Session> sessions_;
    std::vector<QPointer<QWebSocket>> sockets_;
    std::vector<bool> closing_;
    quint64 frameSize_ = 0;
    int lastIndex_ = -1;
};

QByteArray FixtureWebSocketServer::Session::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

std::vector<QByteArray> FixtureWebSocketServer::Session::binaryFrames() const {
    std::vector<QByteArray> frames;
    for (const Frame& frame : received) {
        if (frame.binary) {
            frames.push_back(frame.data);
        }
    }
    return frames;
}

FixtureWebSocketServer::FixtureWebSocketServer() : worker_(std::make_unique<Worker>()) {}

FixtureWebSocketServer::~FixtureWebSocketServer() = default;

bool FixtureWebSocketServer::start() {
    return worker_->server_.listen(QHostAddress::LocalHost, 0);
}

QString FixtureWebSocketServer::baseUrl() const {
    return QStringLiteral("ws://127.0.0.1:%1").arg(worker_->server_.serverPort());
}

void FixtureWebSocketServer::setOutgoingFrameSize(quint64 bytes) {
    // Kept for sessions accepted later, and applied below to those already open. Going back to 0
    // affects only later sessions: open sockets keep the size they have.
    worker_->frameSize_ = bytes;
    for (const QPointer<QWebSocket>& socket : worker_->sockets_) {
        if (socket && bytes > 0) {
            socket->setOutgoingFrameSize(bytes);
        }
    }
}

void FixtureWebSocketServer::sendText(const QString& message, int index) {
    if (QWebSocket* socket = worker_->socket(index)) {
        socket->sendTextMessage(message);
    }
}

void FixtureWebSocketServer::closeSession(int index, int closeCode, const QString& reason) {
    if (QWebSocket* socket = worker_->socket(index)) {
        worker_->closing_[std::size_t(worker_->lastIndex_)] = true;
        socket->close(QWebSocketProtocol::CloseCode(closeCode), reason);
    }
}

void FixtureWebSocketServer::dropConnection(int index) {
    if (QWebSocket* socket = worker_->socket(index)) {
        // Set before the abort, since the disconnected handler may run inside it and reads this
        // flag to tell the server's own close from the client's.
        worker_->closing_[std::size_t(worker_->lastIndex_)] = true;
        socket->abort();
    }
}

// The reference shows live data; references to single elements may dangle once another client is
// accepted.
const std::vector<FixtureWebSocketServer::Session>& FixtureWebSocketServer::sessions() const {
    return worker_->sessions_;
}
