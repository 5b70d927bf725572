/*
 * Bridges calls made on other threads to a QWebSocket through the main queue. The client's methods
 * post closures that share ownership of a Connection, so queued work stays valid after the client
 * object is gone. Connection holds the state: frames wait in pending_ until the handshake
 * completes and go straight out afterwards, while socket signals become WebSocketEvents for the
 * handler. The mutex guards just the handler and the owner pointer, which calling threads change
 * directly. finish() is final: a Connection that has run it neither opens nor writes again.
 */
#include "Platform/linux/network/QtWebSocketClient.h"

#include "Platform/MainQueue.h"

#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>
#include <mutex>
#include <variant>
#include <vector>

namespace {

constexpr int closeGraceMs = 3000;

} // namespace

// The main-thread side: the socket, the frames waiting for the connection, and the handler.
class QtWebSocketClient::Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(WebSocketRequest request, QtWebSocketClient* owner)
        : request_(std::move(request)), owner_(owner) {}

    // Takes effect at once on the calling thread instead of being queued, hence the lock.
    void setHandler(EventHandler handler) {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }

    // Stops every later event; safe from any thread.
    void detach() {
        std::lock_guard lock(mutex_);
        handler_ = nullptr;
        owner_ = nullptr;
    }

    // The rest runs on the main thread.
    void open() {
        // A Connection opens one socket at most: a repeated connect() does nothing, even after a
        // failed handshake, because socket_ stays set until finish(). A connect() that follows
        // close() stops at closed_.
        if (socket_ || closed_) {
            return;
        }
        socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest);
        // Both limits are needed: a message can be split over many frames, each of them small
        // enough by itself.
        socket_->setMaxAllowedIncomingFrameSize(request_.maximumMessageBytes);
        socket_->setMaxAllowedIncomingMessageSize(request_.maximumMessageBytes);
        context_ = std::make_unique<QObject>();
        QObject* context = context_.get();
        // The slots hold a weak pointer, so the socket does not keep the Connection alive. lock()
        // then keeps it alive for the length of one event, even when the handler destroys the
        // client.
        auto weak = weak_from_this();
        QObject::connect(socket_, &QWebSocket::connected, context, [weak] {
            if (auto self = weak.lock()) {
                self->onConnected();
            }
        });
        QObject::connect(socket_, &QWebSocket::disconnected, context, [weak] {
            if (auto self = weak.lock()) {
                self->onDisconnected();
            }
        });
        QObject::connect(socket_, &QWebSocket::textMessageReceived, context, [weak](const QString& message) {
            if (auto self = weak.lock()) {
                self->deliver({WebSocketEvent::Type::text, message, {}, 0});
            }
        });
        QObject::connect(socket_, &QWebSocket::binaryMessageReceived, socket_,
                         [weak](const QByteArray& message) {
                             if (auto self = weak.lock()) {
                                 self->deliver({WebSocketEvent::Type::binary, {}, message, 0});
                             }
                         });
        QObject::connect(socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket_,
                         [weak](QAbstractSocket::SocketError) {
                             if (auto self = weak.lock()) {
                                 self->onError();
                             }
                         });
        QObject::connect(socket_, &QWebSocket::sslErrors, context, [weak](const QList<QSslError>& errors) {
            if (auto self = weak.lock()) {
                // The errors stand: the handshake fails. Report what was wrong with the peer.
                QStringList texts;
                for (const QSslError& error : errors) {
                    texts << error.errorString();
                }
                // Kept for the failure report, which prefers this text to the socket's own error
                // string. Two errors "A" and "B" are reported as "A; B".
                self->failureText_ = texts.join(QStringLiteral("; "));
            }
        });

        QNetworkRequest networkRequest(request_.url);
        for (const auto& [name, value] : request_.headers) {
            networkRequest.setRawHeader(name, value);
        }
        networkRequest.setTransferTimeout(int(request_.timeout.count()));
        handshakeTimer_ = new QTimer(context);
        handshakeTimer_->setSingleShot(true);
        QObject::connect(handshakeTimer_, &QTimer::timeout, context, [weak] {
            if (auto self = weak.lock(); self && self->socket_) {
                // Reported before abort(), which can emit disconnected: onDisconnected() would
                // otherwise get in first with the socket's own error text. failureReported_
                // silences that second report.
                self->reportFailure(QStringLiteral("The connection timed out"));
                self->socket_->abort();
            }
        });
        handshakeTimer_->start(int(request_.timeout.count()));
        socket_->open(networkRequest);
    }

    void write(std::variant<QByteArray, QString> frame) {
        if (closed_) {
            return;
        }
        if (!open_) {
            // Held in call order until onConnected() sends them; a failed handshake discards them.
            pending_.push_back(std::move(frame));
            return;
        }
        send(frame);
    }

    void finish() {
        if (closed_) {
            return;
        }
        // Set before the socket is looked at, so that close() without an earlier connect() still
        // bars a later open().
        closed_ = true;
        if (!socket_) {
            return;
        }
        // Deleting the context ends every connection of ours (and the handshake timer).
        context_.reset();
        // The timer was a child of the context and is already deleted, so this pointer would
        // dangle.
        handshakeTimer_ = nullptr;
        QWebSocket* socket = socket_;
        socket_ = nullptr;
        if (!open_) {
            // With no open connection there is no close handshake to wait for, so the socket can
            // go at once.
            socket->abort();
            delete socket; // never inside one of its own signals: this runs from the main queue
            return;
        }
        // Let the close handshake finish (or give up after a grace period), then free the socket.
        const auto release = [guard = QPointer<QWebSocket>(socket)] {
            // Deletion is posted because this can run inside the socket's own disconnected signal.
            // Both the signal and the timer may call it; the QPointer is null after the first
            // deletion, so a second one deletes nothing.
            MainQueue::async([guard] { delete guard.data(); });
        };
        QObject::connect(socket, &QWebSocket::disconnected, socket, release);
        socket->close(QWebSocketProtocol::CloseCodeNormal);
        // An unconnected socket has no disconnected signal left to wait for.
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            release();
        } else {
            // The socket is also the timer's context, so the timer is dropped if the socket is
            // deleted within the 3000 ms.
            QTimer::singleShot(closeGraceMs, socket, release);
        }
    }

private:
    void send(const std::variant<QByteArray, QString>& frame) {
        if (const auto* bytes = std::get_if<QByteArray>(&frame)) {
            socket_->sendBinaryMessage(*bytes);
        } else {
            socket_->sendTextMessage(std::get<QString>(frame));
        }
    }

    void onConnected() {
        handshakeTimer_->stop();
        open_ = true;
        // Waiting frames leave before the connected event, so they precede anything the handler
        // writes in answer to it.
        for (const auto& frame : pending_) {
            send(frame);
        }
        pending_.clear();
        deliver({WebSocketEvent::Type::connected, {}, {}, 0});
    }

    void onDisconnected() {
        handshakeTimer_->stop();
        // Saved before the reset, because it tells a failed handshake from the end of a working
        // session.
        const bool wasOpen = open_;
        open_ = false;
        pending_.clear();
        if (!wasOpen) {
            // The handshake never completed: the connection failed.
            reportFailure(failureText_.isEmpty() ? socket_->errorString() : failureText_);
            return;
        }
        // A peer that closes without a reason leaves the socket's error text at its "Unknown error".
        QString reason = socket_->closeReason();
        // With code 1001, no reason and no earlier error, the event carries an empty text and
        // 1001.
        if (reason.isEmpty()) {
            reason = failureText_;
        }
        deliver({WebSocketEvent::Type::disconnected, reason, {}, int(socket_->closeCode())});
    }

    void onError() {
        if (!open_) {
            reportFailure(failureText_.isEmpty() ? socket_->errorString() : failureText_);
        } else if (failureText_.isEmpty()) {
            // A dropped connection: the disconnected signal follows and reports it.
            failureText_ = socket_->errorString();
        }
    }

    // A connection that never opened is reported once, as an error.
    void reportFailure(const QString& reason) {
        // The timer, onError() and onDisconnected() can all get here for one failed handshake; the
        // first text wins.
        if (failureReported_) {
            return;
        }
        failureReported_ = true;
        pending_.clear();
        deliver({WebSocketEvent::Type::error, reason, {}, 0});
    }

    void deliver(const WebSocketEvent& event) {
        EventHandler handler;
        WebSocketClient* owner = nullptr;
        {
            // Copied under the lock but called outside it: the handler may call setEventHandler()
            // or close(), which take this same non-recursive mutex.
            std::lock_guard lock(mutex_);
            handler = handler_;
            owner = owner_;
        }
        if (handler) {
            handler(event, owner);
        }
    }

    WebSocketRequest request_;
    std::mutex mutex_;
    EventHandler handler_;
    QtWebSocketClient* owner_;

    // Main thread.
    QWebSocket* socket_ = nullptr;
    std::unique_ptr<QObject> context_; // receiver of our connections to the socket
    QTimer* handshakeTimer_ = nullptr;
    std::vector<std::variant<QByteArray, QString>> pending_;
    QString failureText_;
    bool open_ = false;
    bool closed_ = false;
    bool failureReported_ = false;
};

QtWebSocketClient::QtWebSocketClient(WebSocketRequest request)
    : connection_(std::make_shared<Connection>(std::move(request), this)) {}

// After an explicit close() this queues a second finish(), which returns at closed_.
QtWebSocketClient::~QtWebSocketClient() {
    close();
}

void QtWebSocketClient::setEventHandler(EventHandler handler) {
    connection_->setHandler(std::move(handler));
}

void QtWebSocketClient::connect() {
    MainQueue::async([connection = connection_] { connection->open(); });
}

void QtWebSocketClient::writeBinary(const QByteArray& frame) {
    MainQueue::async([connection = connection_, frame] { connection->write(frame); });
}

void QtWebSocketClient::writeText(const QString& frame) {
    MainQueue::async([connection = connection_, frame] { connection->write(frame); });
}

void QtWebSocketClient::close() {
    // Detaching happens immediately, ahead of the queued finish(), so events that arrive in
    // between find no handler.
    connection_->detach();
    MainQueue::async([connection = connection_] { connection->finish(); });
}

WebSocketClientFactory QtWebSocketClient::factory() {
    return [](const WebSocketRequest& request) -> std::unique_ptr<WebSocketClient> {
        return std::make_unique<QtWebSocketClient>(request);
    };
}
