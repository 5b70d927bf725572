/*
 * Plays the network from a short script, with no connection made. Files named through holdAt
 * report progress once and then stay open, while other requests complete with the status given to
 * the constructor. Answers are posted through MainQueue rather than called inside the request.
 * Files have to be held before their download is requested, since the list is read at that moment.
 */
#pragma once

// An HTTP client for the screenshot scenes: downloads that stop part-way and never end, or fail
// at once with a status; other requests answer with the status.

#include "Platform/HttpClient.h"
#include "Platform/MainQueue.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

class ScriptedDownloads final : public HttpClient {
public:
    explicit ScriptedDownloads(int failingStatus) : status_(failingStatus) {}
    void holdAt(const QString& fileName, double fraction) { held_.emplace_back(fileName, fraction); }

    std::shared_ptr<HttpTask> send(const HttpRequest&, Completion completion) override {
        // The status is copied into the callback, so the answer does not depend on this client
        // still existing.
        MainQueue::async([completion, status = status_] {
            HttpResponse response;
            response.status = status;
            completion(response);
        });
        return std::make_shared<Task>();
    }
    std::shared_ptr<HttpTask> stream(const HttpRequest& request, ChunkHandler,
                                     Completion completion) override {
        // The chunk handler is dropped: a stream delivers no data, just the final status.
        return send(request, std::move(completion));
    }
    std::shared_ptr<HttpTask> download(const HttpRequest& request, const QString&, ProgressHandler onProgress,
                                       DownloadCompletion completion) override {
        for (const auto& [fileName, fraction] : held_) {
            // Compares the end of the URL's path, and the first held entry that fits wins.
            if (request.url.path().endsWith(fileName)) {
                MainQueue::async(
                    [onProgress, fraction = fraction] { onProgress(qint64(fraction * 1000), 1000); });
                return std::make_shared<Task>();
            }
        }
        MainQueue::async([completion, status = status_] {
            HttpDownloadResult result;
            result.response.status = status;
            completion(result);
        });
        return std::make_shared<Task>();
    }

    void shutDown() override {}

private:
    struct Task final : HttpTask {
        // Cancelling does not withdraw an answer that is already queued.
        void cancel() override {}
    };
    int status_;
    std::vector<std::pair<QString, double>> held_;
};
