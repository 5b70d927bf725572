#pragma once

// Thins out progress reports: passes the first one, then at most one per interval, and always
// the report that says the work is finished. Thread-safe.

#include <atomic>
#include <cstdint>

class ProgressGate {
public:
    explicit ProgressGate(int64_t intervalMs = 500) : intervalMs_(intervalMs) {}

    // True when the report at `nowMs` (milliseconds since 1970) should be passed on.
    bool pass(int64_t nowMs, bool finished);

private:
    int64_t intervalMs_;
    std::atomic<int64_t> lastPassedMs_{0};
};
