/*
 * Swaps a recording log into the shared logger for the lifetime of an object and answers questions
 * about what arrived. The queries read the recorder's entries afresh, so each sees the messages
 * logged up to then.
 */
#pragma once

// Records what logInfo and logError write to the system log while it lives, then puts the
// previous system log back.

#include "Foundation/Logging.h"
#include "support/RecordingSystemLog.h"

#include <QStringList>
#include <algorithm>
#include <memory>

class SystemLogCapture {
public:
    // previous_ is taken before the body replaces the log. Nested captures must end in reverse
    // order, or the log of one that has ended is put back.
    SystemLogCapture() : previous_(Logging::shared().systemLog()) { Logging::shared().setSystemLog(log_); }
    ~SystemLogCapture() { Logging::shared().setSystemLog(previous_); }
    SystemLogCapture(const SystemLogCapture&) = delete;
    SystemLogCapture& operator=(const SystemLogCapture&) = delete;

    QStringList messages() const {
        QStringList messages;
        for (const auto& entry : log_->entries()) {
            messages.append(entry.second);
        }
        return messages;
    }
    bool contains(const QString& message) const { return messages().contains(message); }
    bool contains(SystemLogType type, const QString& message) const {
        const auto entries = log_->entries();
        return std::find(entries.begin(), entries.end(), std::pair(type, message)) != entries.end();
    }

private:
    std::shared_ptr<RecordingSystemLog> log_ = std::make_shared<RecordingSystemLog>();
    std::shared_ptr<SystemLog> previous_;
};
