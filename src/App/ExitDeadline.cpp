/*
 * Runs a thread that sleeps on a condition variable until the limit passes or the destructor sets
 * `disarmed_`.
 */
#include "App/ExitDeadline.h"

#include "Foundation/Logging.h"

#include <cstdio>
#include <cstdlib>

ExitDeadline::~ExitDeadline() {
    {
        std::lock_guard lock(mutex_);
        disarmed_ = true;
    }
    ended_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ExitDeadline::arm(std::chrono::milliseconds limit, int exitCode) {
    thread_ = std::thread([this, limit, exitCode] {
        std::unique_lock lock(mutex_);
        if (ended_.wait_for(lock, limit, [this] { return disarmed_; })) {
            return;
        }
        logInfo(QStringLiteral("Quitting without waiting for the work still running"));
        std::fflush(nullptr);
        // Runs no destructors or exit handlers, which might wait for the very work being left
        // behind.
        std::_Exit(exitCode);
    });
}
