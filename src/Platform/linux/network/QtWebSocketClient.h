#pragma once

// WebSocketClient over QWebSocket. The socket lives on the main thread; calls from other threads
// are queued there in call order. The socket outlives the client object long enough to send
// its close frame (at most a few seconds), so a closed session ends cleanly on the wire.

#include "Platform/WebSocketClient.h"

#include <memory>

class QtWebSocketClient final : public WebSocketClient {
public:
    explicit QtWebSocketClient(WebSocketRequest request);
    ~QtWebSocketClient() override;

    void setEventHandler(EventHandler handler) override;
    void connect() override;
    void writeBinary(const QByteArray& frame) override;
    void writeText(const QString& frame) override;
    void close() override;

    static WebSocketClientFactory factory();

    class Connection;

private:
    std::shared_ptr<Connection> connection_;
};
