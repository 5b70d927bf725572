#pragma once

// A quit that waits no longer than it may. Once armed, the process ends with the given exit code
// after `limit`, unless the object goes away first (the normal end of main). It is for the work a
// quit leaves running that nothing can stop (a local model that transcribes, rewrites or loads);
// everything that must reach the disk is written before the quit arms it. The standard output is
// flushed before the process ends.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class ExitDeadline {
public:
    ExitDeadline() = default;
    // Disarms it, and waits for its thread.
    ~ExitDeadline();
    ExitDeadline(const ExitDeadline&) = delete;
    ExitDeadline& operator=(const ExitDeadline&) = delete;

    // Once only.
    void arm(std::chrono::milliseconds limit, int exitCode);

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool disarmed_ = false;
    std::thread thread_;
};
