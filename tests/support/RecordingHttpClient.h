/*
 * Plays the part of the network in memory. Each of send, stream and download logs its request,
 * takes a response off the queue during the call, and posts a block to the main queue that hands
 * the result to the caller. The task returned to the caller is shared with that block, which looks
 * at the cancelled flag when it runs, so a cancel made between the call and the delivery still
 * takes effect.
 */
#pragma once

// HTTP client double: records every request and answers from scripted responses, in the order
// they were queued, on the main queue after the call returns (as the real client does). With
// nothing queued a request gets a transport failure. Downloads write the scripted body into a
// hidden file of the requested folder when the response is a success. After shutDown every
// request completes cancelled. Main thread only.

#include "Platform/HttpClient.h"
#include "Platform/MainQueue.h"

#include <QFile>
#include <QTemporaryFile>
#include <deque>
#include <memory>
#include <vector>

class RecordingHttpClient final : public HttpClient {
public:
    void queueResponse(HttpResponse response) { responses_.push_back(std::move(response)); }

    const std::vector<HttpRequest>& requests() const { return requests_; }

    std::shared_ptr<HttpTask> send(const HttpRequest& request, Completion completion) override {
        auto task = record(request);
        // next() is evaluated in the capture, while send is still running, so responses are
        // matched to requests in call order. A request cancelled before its block runs has already
        // used up its response.
        MainQueue::async([task, completion, response = next()]() mutable {
            completion(task->finish(std::move(response)));
        });
        return task;
    }

    std::shared_ptr<HttpTask> stream(const HttpRequest& request, ChunkHandler onChunk,
                                     Completion completion) override {
        auto task = record(request);
        MainQueue::async([task, onChunk, completion, response = next()]() mutable {
            // The whole body arrives as a single chunk; a cancelled task or an empty body skips
            // the handler.
            if (!task->cancelled && !response.body.isEmpty()) {
                onChunk(response.body);
            }
            // The body has been passed on as a chunk, so the completion gets the response without
            // it. A cancel made inside onChunk is still seen by finish below.
            response.body.clear();
            completion(task->finish(std::move(response)));
        });
        return task;
    }

    std::shared_ptr<HttpTask> download(const HttpRequest& request, const QString& folder,
                                       ProgressHandler onProgress, DownloadCompletion completion) override {
        auto task = record(request);
        MainQueue::async([task, folder, onProgress, completion, response = next()]() mutable {
            HttpDownloadResult result;
            result.response = task->finish(std::move(response));
            if (result.response.isSuccess()) {
                QTemporaryFile file(folder + u'/' + temporaryDownloadPrefix + QStringLiteral("XXXXXX"));
                if (file.open() && file.write(result.response.body) == result.response.body.size()) {
                    // QTemporaryFile deletes its file when destroyed. Turning that off after a
                    // complete write leaves the file to the receiver of filePath, while a short
                    // write leaves no file and no path. The destructor closes the file before the
                    // completion runs.
                    file.setAutoRemove(false);
                    result.filePath = file.fileName();
                    result.bytesWritten = result.response.body.size();
                    if (onProgress) {
                        onProgress(result.bytesWritten, result.bytesWritten);
                    }
                }
            }
            result.response.body.clear();
            completion(result);
        });
        return task;
    }

    // Affects requests made from now on; a task handed out earlier keeps its own flag and can
    // still complete with its scripted response.
    void shutDown() override { shutDown_ = true; }
    bool isShutDown() const { return shutDown_; }

private:
    struct Task final : HttpTask {
        void cancel() override { cancelled = true; }
        HttpResponse finish(HttpResponse response) {
            if (cancelled) {
                // Built afresh, so nothing of the scripted response reaches a caller that
                // cancelled.
                HttpResponse stopped;
                stopped.cancelled = true;
                stopped.errorDescription = QStringLiteral("cancelled");
                return stopped;
            }
            return response;
        }
        bool cancelled = false;
    };

    // A request made after shutDown is logged too, but its task starts out cancelled.
    std::shared_ptr<Task> record(const HttpRequest& request) {
        requests_.push_back(request);
        auto task = std::make_shared<Task>();
        task->cancelled = shutDown_;
        return task;
    }

    HttpResponse next() {
        if (responses_.empty()) {
            HttpResponse failure;
            failure.errorDescription = QStringLiteral("no scripted response");
            return failure;
        }
        HttpResponse response = std::move(responses_.front());
        responses_.pop_front();
        return response;
    }

    std::deque<HttpResponse> responses_;
    std::vector<HttpRequest> requests_;
    bool shutDown_ = false;
};
