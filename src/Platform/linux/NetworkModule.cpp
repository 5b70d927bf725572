#include "Platform/linux/NetworkModule.h"

#include "Foundation/Logging.h"
#include "Platform/MainQueue.h"
#include "Foundation/RuntimeLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <mutex>

namespace {

// Relative to the executable, not the working directory: a program in /opt/app/bin gives
// /opt/app/lib/parlavinetto/libparlavinetto-network.so, cleanPath having resolved the "..".
QString modulePath() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../lib/parlavinetto/libparlavinetto-network.so"));
}

// The module's entry, or why there is none. Loaded once, by whichever thread asks first.
const Result<const NetworkModuleEntry*, QString>& loadedModule() {
    // The outcome stays for the life of the process: a failed load is not tried again, and its
    // message is logged once though each later request reports it. Threads that arrive during the
    // load wait in call_once and then read the finished result.
    static std::once_flag once;
    static Result<const NetworkModuleEntry*, QString> module = fail(QString());
    std::call_once(once, [] {
        const QString path = modulePath();
        auto library = RuntimeLibrary::open({QFile::encodeName(path)});
        const auto entry = library ? library.value().function<const NetworkModuleEntry* (*)()>(
                                         "parlavinettoNetworkModule")
                                   : nullptr;
        if (entry) {
            module = entry();
            return;
        }
        module = fail(QStringLiteral("The network part of the program (%1) could not be loaded: %2")
                          .arg(path, library ? QStringLiteral("it has no entry") : library.error()));
        Logging::error({module.error()});
    });
    return module;
}

// Stands for the module's client until the first request, which loads the module.
class LoadingHttpClient final : public HttpClient {
public:
    std::shared_ptr<HttpTask> send(const HttpRequest& request, Completion completion) override {
        if (HttpClient* client = loaded()) {
            return client->send(request, std::move(completion));
        }
        return refuse(std::move(completion));
    }

    std::shared_ptr<HttpTask> stream(const HttpRequest& request, ChunkHandler onChunk,
                                     Completion completion) override {
        if (HttpClient* client = loaded()) {
            return client->stream(request, std::move(onChunk), std::move(completion));
        }
        return refuse(std::move(completion));
    }

    std::shared_ptr<HttpTask> download(const HttpRequest& request, const QString& folder,
                                       ProgressHandler onProgress, DownloadCompletion completion) override {
        if (HttpClient* client = loaded()) {
            return client->download(request, folder, std::move(onProgress), std::move(completion));
        }
        // Adapts the plain response to the download's completion type, with no file and a count of
        // zero.
        return refuse([completion = std::move(completion)](const HttpResponse& response) {
            completion(HttpDownloadResult{response, std::nullopt, 0});
        });
    }

    void shutDown() override {
        // Set even when no client exists yet, so that a later request is refused as cancelled
        // instead of loading the module during shut-down.
        shutDown_ = true;
        if (client_) {
            client_->shutDown();
        }
    }

private:
    // The module's client; null after a shut-down that came first, or when there is no module.
    HttpClient* loaded() {
        // The client is made once and kept. After a shut-down an existing client is still
        // returned, and answers further requests itself.
        if (!client_ && !shutDown_) {
            if (const auto& module = loadedModule()) {
                client_ = module.value()->makeHttpClient();
            }
        }
        return client_.get();
    }

    // The answer a request gets without a client: cancelled after a shut-down, else the reason
    // the module is missing. Queued, as every completion is.
    std::shared_ptr<HttpTask> refuse(std::function<void(const HttpResponse&)> completion) {
        HttpResponse response;
        if (shutDown_) {
            response = cancelledHttpResponse();
        } else {
            // Reached when loaded() gave no client without a shut-down, so the result holds an
            // error to read.
            response.errorDescription = loadedModule().error();
        }
        // queued_ is the timer's context object: when this client is destroyed first, the pending
        // completion is dropped. The completion and the response are captured by value because the
        // caller has long returned by then.
        QTimer::singleShot(0, &queued_, [completion = std::move(completion), response] { completion(response); });
        return std::make_shared<FinishedHttpTask>();
    }

    QObject queued_;
    std::shared_ptr<HttpClient> client_;
    bool shutDown_ = false;
};

// A connection that cannot be made: connecting reports why.
class UnavailableWebSocketClient final : public WebSocketClient {
public:
    explicit UnavailableWebSocketClient(QString reason) : reason_(std::move(reason)) {}

    void setEventHandler(EventHandler handler) override { handler_ = std::move(handler); }
    void connect() override {
        MainQueue::async(&queued_, [this] {
            if (handler_) {
                handler_(WebSocketEvent{WebSocketEvent::Type::error, reason_, {}, 0}, this);
            }
        });
    }
    void writeBinary(const QByteArray&) override {}
    void writeText(const QString&) override {}
    // Clearing the handler also silences an error that connect() has queued but not yet delivered,
    // as the queued call tests the handler when it runs.
    void close() override { handler_ = nullptr; }

private:
    QString reason_;
    EventHandler handler_;
    QObject queued_;
};

} // namespace

namespace NetworkModule {

std::shared_ptr<HttpClient> httpClient() {
    return std::make_shared<LoadingHttpClient>();
}

WebSocketClientFactory webSocketClients() {
    return [](const WebSocketRequest& request) -> std::unique_ptr<WebSocketClient> {
        // Runs when a connection is asked for, not when the factory is made, so handing out the
        // factory loads nothing.
        const auto& module = loadedModule();
        if (!module) {
            return std::make_unique<UnavailableWebSocketClient>(module.error());
        }
        return module.value()->makeWebSocketClient(request);
    };
}

} // namespace NetworkModule
