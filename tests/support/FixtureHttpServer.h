#pragma once

// A scripted HTTP/1.1 server on 127.0.0.1 for tests and benchmarks. It runs on a thread of its
// own, so it answers while the test's main thread waits or blocks. Each request is recorded
// exactly as received (method, target with query, headers, body) and answered from the reply
// set for its method and target (or for its path alone); anything else gets 404. Every answer closes the
// connection.
//
// Replies can be large without being held in memory (a generated body of deterministic bytes),
// truncated (a length is announced and fewer bytes are sent), held open part-way (for cancel
// and "already running" cases), or redirects.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class FixtureHttpServer {
public:
    struct Request {
        QByteArray method;
        QByteArray target; // path and query, as sent
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray header(const QByteArray& name) const;
    };

    struct Reply {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // When set, the body is this many bytes of generatedBody() instead of `body`.
        std::optional<qint64> generatedBodyBytes;
        // The first bytes of a generated body (a file format's signature, say).
        QByteArray generatedStart;
        // The Content-Length sent; by default the body's length. None: no length, close ends the body.
        std::optional<std::optional<qint64>> announcedLength;
        // Sends only this many body bytes, then closes the connection.
        std::optional<qint64> closeAfterBytes;
        // Sends only this many body bytes, then keeps the connection open until release().
        std::optional<qint64> holdAfterBytes;
        // Waits this long before answering.
        std::chrono::milliseconds delay{0};
        // When set, the body is sent as these pieces, each flushed on its own with a pause between
        // them (for streamed replies read in awkward pieces); no length is announced.
        std::vector<QByteArray> chunks;
        std::chrono::milliseconds chunkInterval{15};

        static Reply text(int status, QByteArray body, QByteArray contentType = "text/plain");
        static Reply redirect(int status, const QByteArray& location);
        static Reply generated(qint64 bytes, QByteArray start = {});
        static Reply chunked(int status, std::vector<QByteArray> chunks,
                             QByteArray contentType = "text/event-stream");
    };

    FixtureHttpServer();
    ~FixtureHttpServer();
    FixtureHttpServer(const FixtureHttpServer&) = delete;
    FixtureHttpServer& operator=(const FixtureHttpServer&) = delete;

    // Listens on a free port of 127.0.0.1; false when that fails.
    bool start();
    quint16 port() const;
    // "http://127.0.0.1:<port>", no trailing "/".
    QString baseUrl() const;

    // `target` with a query answers exactly that request; a path alone answers every query on it
    // that has no reply of its own.
    void setReply(const QByteArray& method, const QByteArray& target, Reply reply);
    // Lets every held reply send the rest of its body.
    void release();

    std::vector<Request> requests() const;
    int requestCount(const QByteArray& method, const QByteArray& target) const;

    // The deterministic bytes of generated bodies: byte i is start[i] within `start`, else
    // pattern[i mod 1 MiB].
    static QByteArray generatedBody(qint64 bytes, const QByteArray& start = {});

    class Worker;

private:
    std::unique_ptr<Worker> worker_;
};
