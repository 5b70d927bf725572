#pragma once

// A WebSocket connection to a cloud service: connect with request headers, send binary frames,
// receive events. Frames written before the connection opens are kept and sent, in order, once
// it opens (they are dropped if it never does). Any thread may call; the events arrive on the
// main thread, in order, through the handler set before `connect`. After `close` or destruction
// no further event is delivered.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

struct WebSocketRequest {
    QUrl url; // ws or wss
    QList<QPair<QByteArray, QByteArray>> headers;
    // The opening handshake must complete within this time.
    std::chrono::milliseconds timeout{60000};
    // The most bytes of one message from the peer; a longer one ends the connection (reported as
    // `disconnected`, with the close code 1009 and the reason "Received message is too big.").
    quint64 maximumMessageBytes = 1024 * 1024;
};

struct WebSocketEvent {
    enum class Type {
        connected,
        disconnected, // closed by the peer or dropped; `closeCode` and `text` tell why
        text,
        binary,
        error, // the connection failed; `text` describes it
    };
    Type type = Type::connected;
    QString text;
    QByteArray data;
    int closeCode = 0;
};

class WebSocketClient {
public:
    using EventHandler = std::function<void(const WebSocketEvent& event, WebSocketClient* client)>;

    virtual ~WebSocketClient() = default;

    virtual void setEventHandler(EventHandler handler) = 0;
    virtual void connect() = 0;
    virtual void writeBinary(const QByteArray& frame) = 0;
    virtual void writeText(const QString& frame) = 0;
    // Sends what is still queued, then a normal close frame. No events follow.
    virtual void close() = 0;
};

// Makes a client for one connection; the certificates of wss peers are always verified.
using WebSocketClientFactory = std::function<std::unique_ptr<WebSocketClient>(const WebSocketRequest&)>;
