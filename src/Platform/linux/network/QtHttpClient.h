#pragma once

// HttpClient over QNetworkAccessManager. Create, use and destroy it on the main thread; every
// callback arrives there. Destroying the client aborts what is still running (their completions
// then arrive with `cancelled`). The network stack is set up by the first request.

#include "Platform/HttpClient.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <memory>
#include <vector>

class QtHttpClient final : public HttpClient {
public:
    QtHttpClient();
    ~QtHttpClient() override;

    std::shared_ptr<HttpTask> send(const HttpRequest& request, Completion completion) override;
    std::shared_ptr<HttpTask> stream(const HttpRequest& request, ChunkHandler onChunk,
                                     Completion completion) override;
    std::shared_ptr<HttpTask> download(const HttpRequest& request, const QString& folder,
                                       ProgressHandler onProgress, DownloadCompletion completion) override;
    void shutDown() override;

private:
    QNetworkAccessManager& manager();
    QNetworkReply* start(const HttpRequest& request, bool identityEncoding);
    std::shared_ptr<HttpTask> track(std::shared_ptr<HttpTask> task);
    // After shutDown: the response every request gets at once, queued.
    std::shared_ptr<HttpTask> refuse(std::function<void(const HttpResponse&)> completion);

    // The receiver of completions queued without a request, which a destroyed client drops.
    QObject queued_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    std::vector<std::weak_ptr<HttpTask>> running_;
    bool shutDown_ = false;
};
