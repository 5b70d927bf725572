#pragma once

// A scripted WebSocket server on 127.0.0.1 for tests, on the main thread's event loop. It records
// each session's handshake (target with query, headers) and every frame it receives, in order,
// and lets the test answer with text messages (optionally split into small frames), close the
// session or drop the connection without a close.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <vector>

class FixtureWebSocketServer {
public:
    struct Frame {
        bool binary = true;
        QByteArray data;

        bool operator==(const Frame&) const = default;
    };

    struct Session {
        QByteArray target; // path and query, as sent
        QList<QPair<QByteArray, QByteArray>> headers;
        std::vector<Frame> received;
        bool closedByClient = false;
        int closeCode = 0;

        QByteArray header(const QByteArray& name) const;
        std::vector<QByteArray> binaryFrames() const;
    };

    FixtureWebSocketServer();
    ~FixtureWebSocketServer();
    FixtureWebSocketServer(const FixtureWebSocketServer&) = delete;
    FixtureWebSocketServer& operator=(const FixtureWebSocketServer&) = delete;

    bool start();
    // "ws://127.0.0.1:<port>"
    QString baseUrl() const;

    // Messages longer than this go out as several frames (0: one frame each).
    void setOutgoingFrameSize(quint64 bytes);

    // To the client of session `index` (the latest when negative).
    void sendText(const QString& message, int index = -1);
    // Closes with the close code and reason (no reason when empty).
    void closeSession(int index = -1, int closeCode = 1001,
                      const QString& reason = QStringLiteral("server closing"));
    void dropConnection(int index = -1);

    const std::vector<Session>& sessions() const;

    class Worker;

private:
    std::unique_ptr<Worker> worker_;
};
