#pragma once

// Records the lines of the shared logger while it lives (from any thread), then detaches.

#include "Foundation/Logging.h"

#include <QString>
#include <QStringList>
#include <mutex>

class LogCapture {
public:
    LogCapture() {
        Logging::shared().setLoggingCallback([this](const QString& line) {
            std::lock_guard lock(mutex_);
            lines_.append(line);
        });
    }
    ~LogCapture() { Logging::shared().setLoggingCallback(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool contains(const QString& line) const { return lines().contains(line); }

private:
    mutable std::mutex mutex_;
    QStringList lines_;
};
