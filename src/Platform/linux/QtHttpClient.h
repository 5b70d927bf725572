#pragma once

// HttpClient over QNetworkAccessManager. Create, use and destroy it on the main thread; every
// callback arrives there. Destroying the client aborts what is still running (their completions
// then arrive with `cancelled`).

#include "Platform/HttpClient.h"

#include <QNetworkAccessManager>

class QtHttpClient final : public HttpClient {
public:
    QtHttpClient();
    ~QtHttpClient() override;

    std::shared_ptr<HttpTask> send(const HttpRequest& request, Completion completion) override;
    std::shared_ptr<HttpTask> stream(const HttpRequest& request, ChunkHandler onChunk,
                                     Completion completion) override;
    std::shared_ptr<HttpTask> download(const HttpRequest& request, const QString& folder,
                                       ProgressHandler onProgress, DownloadCompletion completion) override;

private:
    QNetworkReply* start(const HttpRequest& request, bool identityEncoding);

    QNetworkAccessManager manager_;
};
