#pragma once

// Error reports over HTTP. Until started, captured errors are dropped. Once started, each one is
// posted as a small JSON document to the report address; with no address it is only written to
// the debug log. Capture may be called from any thread; the request is made on the main thread,
// through the client it is given.

#include "Foundation/CrashReporter.h"
#include "Platform/HttpClient.h"

#include <QObject>
#include <memory>
#include <mutex>

class HttpCrashReporter final : public QObject, public CrashReporter {
    Q_OBJECT
public:
    explicit HttpCrashReporter(std::shared_ptr<HttpClient> client, QObject* parent = nullptr);

    void start(const CrashReporterOptions& options) override;
    bool isStarted() const override;
    void capture(const CapturedError& error) override;

private:
    void send(const CapturedError& error, const QString& address);

    mutable std::mutex mutex_;
    bool started_ = false;
    CrashReporterOptions options_;
    std::shared_ptr<HttpClient> client_;
};
