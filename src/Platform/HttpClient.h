#pragma once

// HTTP requests of the application: JSON calls to cloud services, streamed replies, HEAD probes
// and downloads to a file with progress. One client lives on the main thread; every callback of
// a request arrives there, in order: chunks or progress first, then exactly one completion.
// A request is cancelled through its task; the completion then reports `cancelled`. Dropping the
// task handle does not cancel the request.
//
// HTTP statuses are not transport errors: a 404 completes with `status` 404 and no
// `errorDescription`. `errorDescription` is set only when no complete answer arrived (no
// connection, timeout, cancel, a body shorter than announced, or one longer than the request
// takes).
//
// Every body that `send` or `stream` reads is bounded by the request's `maximumBodyBytes`: an
// answer that announces more, or grows past it, is aborted and fails with `bodyTooLarge` (its
// bytes are not handed on). HEAD requests, which read no body, and downloads to a file are not
// bounded by it.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct HttpRequest {
    enum class Redirects {
        follow,         // to any address that is not less safe (https never to http)
        sameOriginOnly, // for requests that carry a credential
        none,
    };

    QUrl url;
    QByteArray method = "GET";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Aborts when no byte moves for this long.
    std::chrono::milliseconds timeout{60000};
    Redirects redirects = Redirects::follow;
    // The most bytes of the answer's body that `send` or `stream` read (after any content
    // decoding); set it to what the request's purpose needs.
    qint64 maximumBodyBytes = 1024 * 1024;
};

struct HttpResponse {
    int status = 0; // 0 when no HTTP answer arrived
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;                         // empty for streamed replies and downloads
    std::optional<QString> errorDescription; // transport failure, see above
    bool cancelled = false;
    bool bodyTooLarge = false; // the answer passed the request's maximumBodyBytes
    QUrl finalUrl;             // after redirects

    bool isSuccess() const { return !errorDescription && status >= 200 && status < 300; }
    QByteArray header(const QByteArray& name) const;
};

// The name of every download's hidden temporary file starts with this; what an interrupted
// download left behind can be told by it.
inline const QString temporaryDownloadPrefix = QStringLiteral(".download-");

// The result of a download: on success, the complete body in `filePath` (a hidden temporary
// file in the folder the request named), which the caller moves into place or deletes.
struct HttpDownloadResult {
    HttpResponse response;
    std::optional<QString> filePath;
    qint64 bytesWritten = 0;
};

class HttpTask {
public:
    virtual ~HttpTask() = default;
    // Stops the request; its completion still arrives, with `cancelled` set. No effect once done.
    virtual void cancel() = 0;
};

// The task of a request that is never sent: its one completion is already queued and there is
// nothing left to stop.
class FinishedHttpTask final : public HttpTask {
public:
    void cancel() override {}
};

// What a request gets that a shut-down client does not send.
inline HttpResponse cancelledHttpResponse() {
    HttpResponse response;
    response.cancelled = true;
    response.errorDescription = QStringLiteral("cancelled");
    return response;
}

class HttpClient {
public:
    using Completion = std::function<void(const HttpResponse&)>;
    using ChunkHandler = std::function<void(const QByteArray&)>;
    // Bytes written so far and bytes expected (-1 when the server announces no length).
    using ProgressHandler = std::function<void(qint64 written, qint64 expected)>;
    using DownloadCompletion = std::function<void(const HttpDownloadResult&)>;

    virtual ~HttpClient() = default;

    // Sends the request and delivers the whole body with the completion (HEAD included).
    virtual std::shared_ptr<HttpTask> send(const HttpRequest& request, Completion completion) = 0;
    // Delivers the body in chunks as they arrive; the completion carries no body.
    virtual std::shared_ptr<HttpTask> stream(const HttpRequest& request, ChunkHandler onChunk,
                                             Completion completion) = 0;
    // Streams the body into a hidden temporary file in `folder`. The download succeeds only with a
    // 2xx status and, when a length was announced, exactly that many bytes; otherwise the
    // temporary file is removed and `filePath` is empty.
    virtual std::shared_ptr<HttpTask> download(const HttpRequest& request, const QString& folder,
                                               ProgressHandler onProgress, DownloadCompletion completion) = 0;
    // For a quit, which waits for no service: cancels every request in flight, and answers every
    // later one at once, cancelled, without sending it.
    virtual void shutDown() = 0;
};
