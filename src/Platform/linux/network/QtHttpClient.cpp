/*
 * Runs HTTP requests on a lazily made QNetworkAccessManager, in three forms: send() gathers the
 * body, stream() hands it on in chunks and download() writes it to a temporary file. Each form
 * starts a reply, wraps it in a QtHttpTask and connects handlers that share the task and the
 * request's state. When the reply finishes, responseOf() turns it and the task's flags into a
 * response for the completion. The client remembers running tasks weakly, so that shutDown() can
 * cancel them and refuse later requests.
 */
#include "Platform/linux/network/QtHttpClient.h"

#include <QLocale>
#include <QNetworkReply>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>
#include <limits>
#include <vector>

namespace {

// Bodies of failed downloads are kept in memory up to this size, for diagnostics.
constexpr qsizetype maximumErrorBodyBytes = 64 * 1024;
constexpr qsizetype readChunkBytes = 1024 * 1024;

// The caller's handle on a request, and the record of why it was stopped. Qt reports an abort with
// the same error whatever its reason, so the flags here are what tells a cancellation from an
// oversized answer.
class QtHttpTask final : public HttpTask {
public:
    explicit QtHttpTask(QNetworkReply* reply) : reply_(reply) {}

    void cancel() override {
        if (reply_ && !finished_) {
            // The flag is set before abort(), because abort() can run the finished handler, which
            // reads it, before returning.
            cancelled_ = true;
            reply_->abort();
        }
    }

    // Stops an answer that passed the request's bound.
    void abortTooLarge() {
        if (reply_ && !finished_ && !cancelled_) {
            tooLarge_ = true;
            reply_->abort();
        }
    }

    bool cancelled() const { return cancelled_; }
    bool tooLarge() const { return tooLarge_; }
    void markFinished() { finished_ = true; }

private:
    // The reply is deleted after it finishes while callers may keep the task, so the pointer must
    // clear itself.
    QPointer<QNetworkReply> reply_;
    bool cancelled_ = false;
    bool tooLarge_ = false;
    bool finished_ = false;
};

int statusOf(const QNetworkReply* reply) {
    // An answer that never arrived has no status attribute and gives 0.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Error statuses are answers, not transport failures: Qt gives them a content or server error of
// their own. The same errors after a success status (a body that cannot be decoded, a stream the
// server reset) mean the answer is incomplete, and are described like everything else.
HttpResponse responseOf(QNetworkReply* reply, const QtHttpTask& task) {
    HttpResponse response;
    response.status = statusOf(reply);
    response.headers = reply->rawHeaderPairs();
    response.finalUrl = reply->url();
    const auto error = reply->error();
    // Cancellation is tested first because a transfer timeout ends with the same Qt error; without
    // the flag, the error is taken for a timeout.
    if (task.cancelled()) {
        response.cancelled = true;
        response.errorDescription = QStringLiteral("cancelled");
    } else if (error == QNetworkReply::OperationCanceledError) {
        response.errorDescription = QStringLiteral("The request timed out.");
    } else if (error != QNetworkReply::NoError &&
               !(response.status >= 400 && error >= QNetworkReply::ContentAccessDenied)) {
        // A 404 with Qt's "not found" error does not come here, since the status already tells the
        // story; a 200 whose connection broke does.
        response.errorDescription = reply->errorString();
    }
    return response;
}

QNetworkRequest::RedirectPolicy policyFor(HttpRequest::Redirects redirects) {
    switch (redirects) {
    case HttpRequest::Redirects::sameOriginOnly:
        return QNetworkRequest::SameOriginRedirectPolicy;
    case HttpRequest::Redirects::none:
        return QNetworkRequest::ManualRedirectPolicy;
    case HttpRequest::Redirects::follow:
        break;
    }
    // Following redirects is also the fallback for unexpected values; this policy does not go from
    // https to http.
    return QNetworkRequest::NoLessSafeRedirectPolicy;
}

bool isSuccessStatus(int status) {
    return status >= 200 && status < 300;
}

QString bodyTooLargeDescription(qint64 maximumBodyBytes) {
    // The C locale keeps the wording the same for all users; 65536 bytes read as "64 kB".
    return QStringLiteral("The service's answer is larger than %1, the most this request reads.")
        .arg(QLocale::c().formattedDataSize(maximumBodyBytes, 0, QLocale::DataSizeTraditionalFormat));
}

// An answer stopped at the request's bound fails as too large, whatever its abort left.
void describeTooLarge(HttpResponse& response, qint64 maximum) {
    response.body.clear();
    response.bodyTooLarge = true;
    // A cancel() after the bound was passed may have set this; the size is the reason that counts.
    response.cancelled = false;
    response.errorDescription = bodyTooLargeDescription(maximum);
}

// Aborts the answer as soon as it announces a body larger than the request takes.
void abortAnnouncedTooLarge(QNetworkReply* reply, const std::shared_ptr<QtHttpTask>& task, qint64 maximum) {
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, task, maximum] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A body of exactly the maximum is allowed. Answers without an announced length pass here
        // and are caught as their bytes arrive.
        if (length.isValid() && length.toLongLong() > maximum) {
            task->abortTooLarge();
        }
    });
}

} // namespace

QtHttpClient::QtHttpClient() = default;

QtHttpClient::~QtHttpClient() {
    if (!manager_) {
        return;
    }
    // Replies are children of the manager. Aborting them here lets their finished handlers run
    // while the manager still exists.
    for (QNetworkReply* reply : manager_->findChildren<QNetworkReply*>()) {
        if (reply->isRunning()) {
            reply->abort();
        }
    }
}

QNetworkAccessManager& QtHttpClient::manager() {
    if (!manager_) {
        manager_ = std::make_unique<QNetworkAccessManager>();
    }
    return *manager_;
}

QNetworkReply* QtHttpClient::start(const HttpRequest& request, bool identityEncoding) {
    QNetworkRequest networkRequest(request.url);
    // This limits the time without progress, not the whole request, so a long transfer that keeps
    // moving is not cut off.
    networkRequest.setTransferTimeout(int(request.timeout.count()));
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, policyFor(request.redirects));
    for (const auto& [name, value] : request.headers) {
        networkRequest.setRawHeader(name, value);
    }
    if (identityEncoding) {
        // The announced length must be the length of the bytes written.
        networkRequest.setRawHeader("Accept-Encoding", "identity");
    }
    // HEAD and GET go through their own operations: a custom "HEAD" would wait for a body.
    if (request.method == "HEAD") {
        return manager().head(networkRequest);
    }
    if (request.method == "GET" && request.body.isEmpty()) {
        return manager().get(networkRequest);
    }
    return manager().sendCustomRequest(networkRequest, request.method, request.body);
}

std::shared_ptr<HttpTask> QtHttpClient::track(std::shared_ptr<HttpTask> task) {
    // Tasks are held weakly, so finished ones leave empty entries, which are cleared whenever a
    // new request starts.
    std::erase_if(running_, [](const std::weak_ptr<HttpTask>& entry) { return entry.expired(); });
    running_.push_back(task);
    return task;
}

std::shared_ptr<HttpTask> QtHttpClient::refuse(std::function<void(const HttpResponse&)> completion) {
    // The completion is queued so that the caller gets its task before the answer. With queued_ as
    // the context, a completion still pending when that object is destroyed is dropped.
    QTimer::singleShot(0, &queued_, [completion = std::move(completion)] { completion(cancelledHttpResponse()); });
    return std::make_shared<FinishedHttpTask>();
}

void QtHttpClient::shutDown() {
    // The flag goes first because cancelling can run completions, and one of them may send again;
    // that request is then refused. Taking the list out with exchange also keeps the loop clear of
    // changes to it.
    shutDown_ = true;
    for (const std::weak_ptr<HttpTask>& entry : std::exchange(running_, {})) {
        if (const auto task = entry.lock()) {
            task->cancel();
        }
    }
}

std::shared_ptr<HttpTask> QtHttpClient::send(const HttpRequest& request, Completion completion) {
    if (shutDown_) {
        return refuse(std::move(completion));
    }
    QNetworkReply* reply = start(request, false);
    auto task = std::make_shared<QtHttpTask>(reply);
    // A HEAD answer announces the length of a body it does not send.
    const qint64 maximum =
        request.method == "HEAD" ? std::numeric_limits<qint64>::max() : request.maximumBodyBytes;
    abortAnnouncedTooLarge(reply, task, maximum);
    // The body gathers in the reply until it finishes: it is measured as it grows.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, task, maximum] {
        if (reply->bytesAvailable() > maximum) {
            task->abortTooLarge();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, task, completion, maximum] {
        // Marked before anything else, so a cancel() from within the completion does nothing.
        task->markFinished();
        HttpResponse response = responseOf(reply, *task);
        // An aborted reply may already be closed and then has nothing to read.
        if (!task->tooLarge() && reply->isOpen()) {
            response.body = reply->readAll();
        }
        // The size is checked again because the final bytes may not have been measured by the
        // handler above.
        if (task->tooLarge() || response.body.size() > maximum) {
            describeTooLarge(response, maximum);
        }
        // The reply is still emitting its signal, so it can only be deleted later.
        reply->deleteLater();
        completion(response);
    });
    return track(task);
}

std::shared_ptr<HttpTask> QtHttpClient::stream(const HttpRequest& request, ChunkHandler onChunk,
                                               Completion completion) {
    if (shutDown_) {
        return refuse(std::move(completion));
    }
    QNetworkReply* reply = start(request, false);
    auto task = std::make_shared<QtHttpTask>(reply);
    const qint64 maximum = request.maximumBodyBytes;
    abortAnnouncedTooLarge(reply, task, maximum);
    // The bytes handed on so far; the chunk that would pass the bound is not.
    auto delivered = std::make_shared<qint64>(0);
    // Both connections below copy this lambda, so the count is shared through a pointer. With a
    // maximum of 100, chunks of 60 and 50 bytes bring it to 60 and then 110: the first is handed
    // on, the second stops the request. Bodies of error statuses are delivered the same way.
    const auto deliver = [reply, task, onChunk, delivered, maximum] {
        if (!reply->isOpen() || task->tooLarge()) {
            return;
        }
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty()) {
            return;
        }
        *delivered += chunk.size();
        if (*delivered > maximum) {
            task->abortTooLarge();
            return;
        }
        onChunk(chunk);
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, deliver);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, task, deliver, completion, maximum] {
        // The remaining bytes go out before the completion, and before the task is marked
        // finished, because abortTooLarge() ignores a finished task and the bound would go
        // unnoticed.
        deliver();
        task->markFinished();
        HttpResponse response = responseOf(reply, *task);
        if (task->tooLarge()) {
            describeTooLarge(response, maximum);
        }
        reply->deleteLater();
        completion(response);
    });
    return track(task);
}

namespace {

// The state of one download to file, owned by its callbacks.
struct DownloadState {
    // Deletes its file on destruction unless auto-removal is switched off.
    std::unique_ptr<QTemporaryFile> file;
    std::vector<char> buffer = std::vector<char>(size_t(readChunkBytes));
    qint64 written = 0;
    // Stays -1 while the server has announced no length; progress handlers receive that value too.
    qint64 expected = -1;
    QByteArray errorBody;
    std::optional<QString> writeError;
};

} // namespace

std::shared_ptr<HttpTask> QtHttpClient::download(const HttpRequest& request, const QString& folder,
                                                 ProgressHandler onProgress, DownloadCompletion completion) {
    if (shutDown_) {
        return refuse([completion](const HttpResponse& response) {
            completion(HttpDownloadResult{response, {}, 0});
        });
    }
    auto state = std::make_shared<DownloadState>();
    state->file =
        std::make_unique<QTemporaryFile>(folder + u'/' + temporaryDownloadPrefix + QStringLiteral("XXXXXX"));
    // The file is opened before the request starts, so an unusable folder fails without any
    // network traffic.
    if (!state->file->open()) {
        HttpDownloadResult result;
        result.response.errorDescription =
            QStringLiteral("Could not create a file in %1: %2").arg(folder, state->file->errorString());
        QTimer::singleShot(0, &queued_, [completion, result] { completion(result); });
        return std::make_shared<FinishedHttpTask>();
    }

    QNetworkReply* reply = start(request, true);
    auto task = std::make_shared<QtHttpTask>(reply);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        state->expected = length.isValid() ? length.toLongLong() : -1;
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, state, onProgress] {
        if (!reply->isOpen() || state->writeError) {
            return;
        }
        if (!isSuccessStatus(statusOf(reply))) {
            const QByteArray body = reply->readAll();
            // Takes only what still fits: with 60000 bytes kept, 5536 of the next 10000 are added.
            // The rest is read and dropped.
            state->errorBody.append(body.left(maximumErrorBodyBytes - state->errorBody.size()));
            return;
        }
        bool wrote = false;
        while (reply->bytesAvailable() > 0 && !state->writeError) {
            const qint64 count = reply->read(state->buffer.data(), qint64(state->buffer.size()));
            if (count <= 0) {
                break;
            }
            if (state->file->write(state->buffer.data(), count) != count) {
                // The error is recorded before abort(), whose finished handler needs it and also
                // destroys the file; nothing here may touch the file afterwards.
                state->writeError = QStringLiteral("Could not write %1: %2")
                                        .arg(state->file->fileName(), state->file->errorString());
                reply->abort();
                return;
            }
            state->written += count;
            wrote = true;
        }
        // Progress is told once per batch of arrived data, not once per buffer.
        if (wrote && onProgress) {
            onProgress(state->written, state->expected);
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, task, state, completion] {
        task->markFinished();
        HttpDownloadResult result;
        result.response = responseOf(reply, *task);
        result.bytesWritten = state->written;
        reply->deleteLater();
        if (state->writeError) {
            // The abort after a failed write looks like a timeout to responseOf(), so its
            // description is replaced by the real cause.
            result.response.cancelled = false;
            result.response.errorDescription = state->writeError;
        } else if (result.response.isSuccess() && state->expected >= 0 && state->written != state->expected) {
            result.response.errorDescription = QStringLiteral("The download ended after %1 of %2 bytes.")
                                                   .arg(state->written)
                                                   .arg(state->expected);
        }
        if (!isSuccessStatus(result.response.status)) {
            result.response.body = state->errorBody;
        }
        if (result.response.isSuccess() && state->file->flush()) {
            // Ownership of the file passes to whoever receives the result; otherwise the reset
            // below would delete it. It is closed before the completion runs, so the receiver can
            // move it.
            state->file->setAutoRemove(false);
            result.filePath = state->file->fileName();
            state->file->close();
        }
        state->file.reset(); // removes the partial file unless it was handed over
        completion(result);
    });
    return track(task);
}
