/*
 * Stores what it is given under one mutex, so that errors may be captured on one thread and read
 * on another. The accessors return copies.
 */
#pragma once

// Crash reporter double: records the start options and every captured error, started or not.

#include "Foundation/CrashReporter.h"

#include <mutex>
#include <optional>
#include <vector>

class RecordingCrashReporter final : public CrashReporter {
public:
    void start(const CrashReporterOptions& options) override {
        std::lock_guard lock(mutex_);
        // The stored options double as the started flag that isStarted() reads; a second start
        // replaces them.
        startOptions_ = options;
    }

    bool isStarted() const override {
        std::lock_guard lock(mutex_);
        return startOptions_.has_value();
    }

    void capture(const CapturedError& error) override {
        // Does not look at startOptions_, so errors captured before start() are kept as well.
        std::lock_guard lock(mutex_);
        captured_.push_back(error);
    }

    std::optional<CrashReporterOptions> startOptions() const {
        std::lock_guard lock(mutex_);
        return startOptions_;
    }

    std::vector<CapturedError> captured() const {
        std::lock_guard lock(mutex_);
        return captured_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<CrashReporterOptions> startOptions_;
    std::vector<CapturedError> captured_;
};
