/*
 * Turns the callback-based client into a blocking call: the request is posted to the main queue,
 * and the calling thread sleeps on a future that the completion, or the loss of it, fulfils.
 */
#include "Speech/BlockingHttp.h"

#include "Platform/MainQueue.h"

#include <future>

HttpResponse sendAndWait(const std::shared_ptr<HttpClient>& client, const HttpRequest& request) {
    HttpResponse refused;
    if (!client) {
        refused.errorDescription = QStringLiteral("No HTTP client is available");
        return refused;
    }
    if (MainQueue::isMainThread()) {
        refused.errorDescription = QStringLiteral("A cloud request was made on the main thread");
        return refused;
    }
    auto answer = std::make_shared<std::promise<HttpResponse>>();
    std::future<HttpResponse> future = answer->get_future();
    // Completes the promise exactly once, also when the posted work is dropped unrun.
    struct Once {
        std::shared_ptr<std::promise<HttpResponse>> promise;
        bool done = false;
        void complete(const HttpResponse& response) {
            if (!done) {
                done = true;
                promise->set_value(response);
            }
        }
        ~Once() {
            if (!done) {
                HttpResponse dropped;
                dropped.errorDescription = QStringLiteral("The request was dropped before it was sent");
                dropped.cancelled = true;
                promise->set_value(dropped);
            }
        }
    };
    auto once = std::make_shared<Once>();
    once->promise = answer;
    MainQueue::async([client, request, once]() mutable {
        client->send(request, [once](const HttpResponse& response) { once->complete(response); });
        // Leaves the completion as the sole owner, so a completion discarded uncalled still
        // answers through the destructor.
        once.reset();
    });
    // Must precede the wait: a reference held here would keep ~Once from running for dropped work,
    // and get() would block forever.
    once.reset();
    return future.get();
}

QString describeFailure(const HttpResponse& response) {
    // The transport error wins over the status; without one, 503 gives "HTTP status 503".
    if (response.errorDescription) {
        return *response.errorDescription;
    }
    return QStringLiteral("HTTP status %1").arg(response.status);
}
