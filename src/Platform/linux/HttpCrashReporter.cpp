/*
 * Turns captured errors into JSON posts. The mutex guards the started flag and the options, which
 * start() sets and capture() reads from any thread. capture() takes a copy of the address and
 * queues send() on the main thread, where the report is built and handed to the client.
 */
#include "Platform/linux/HttpCrashReporter.h"

#include "Foundation/Logging.h"
#include "Platform/MainQueue.h"

#include <QDateTime>
#include <nlohmann/json.hpp>

HttpCrashReporter::HttpCrashReporter(std::shared_ptr<HttpClient> client, QObject* parent)
    : QObject(parent), client_(std::move(client)) {}

void HttpCrashReporter::start(const CrashReporterOptions& options) {
    std::lock_guard lock(mutex_);
    options_ = options;
    started_ = true;
}

bool HttpCrashReporter::isStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

void HttpCrashReporter::capture(const CapturedError& error) {
    QString address;
    {
        // The lock ends with this block, so logging and queueing run without it.
        std::lock_guard lock(mutex_);
        if (!started_) {
            return;
        }
        address = options_.reportAddress;
    }
    if (address.isEmpty()) {
        Logging::debug({"Error report:", error.domain, error.code, error.description});
        return;
    }
    // The error and address are captured by value, because the caller's reference may be gone when
    // the queued call runs.
    MainQueue::async(this, [this, error, address] { send(error, address); });
}

void HttpCrashReporter::send(const CapturedError& error, const QString& address) {
    const QUrl url(address);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http")) {
        Logging::error({"Error report address is not an http(s) address; report dropped"});
        return;
    }
    // The timestamp is the time of sending, slightly later than the capture.
    const nlohmann::ordered_json report = {
        {"timestamp", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()},
        {"platform", "linux"},
        {"release", PARLAVINETTO_VERSION},
        {"level", "error"},
        {"exception",
         {{"type", error.domain.toStdString()},
          {"code", error.code},
          {"value", error.description.toStdString()}}},
    };
    HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = QByteArray::fromStdString(report.dump());
    // The response is ignored, so a failed post is not repeated from here.
    client_->send(request, [](const HttpResponse&) {});
}
