/*
 * Collects log entries in memory behind one mutex, so other threads can write while a test reads.
 * The enabled flags are just reported by isEnabled; write stores its entry whatever they say.
 */
#pragma once

// System log double: records what was written, and can be told that a log type is disabled.

#include "Foundation/SystemLog.h"

#include <mutex>
#include <utility>
#include <vector>

class RecordingSystemLog final : public SystemLog {
public:
    bool isEnabled(SystemLogType type) const override {
        std::lock_guard lock(mutex_);
        return type == SystemLogType::info ? infoEnabled_ : errorEnabled_;
    }

    void write(SystemLogType type, const QString& message) override {
        std::lock_guard lock(mutex_);
        entries_.emplace_back(type, message);
    }

    void setEnabled(SystemLogType type, bool enabled) {
        std::lock_guard lock(mutex_);
        (type == SystemLogType::info ? infoEnabled_ : errorEnabled_) = enabled;
    }

    // Returns a copy made under the lock, so a test can walk through it while writing goes on.
    std::vector<std::pair<SystemLogType, QString>> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<SystemLogType, QString>> entries_;
    bool infoEnabled_ = true;
    bool errorEnabled_ = true;
};
