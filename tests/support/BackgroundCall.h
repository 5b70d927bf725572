#pragma once

// Runs blocking work on a thread of its own while the test's event loop keeps serving the main
// queue, as the dictation's background tasks do.

#include "support/TestEnvironment.h"

#include <chrono>
#include <future>
#include <optional>

template <typename Work>
auto runInBackground(Work work, std::chrono::milliseconds timeout = std::chrono::seconds(30))
    -> std::optional<decltype(work())> {
    auto future = std::async(std::launch::async, std::move(work));
    const bool done = TestEnvironment::waitUntil(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, timeout);
    if (!done) {
        future.wait(); // never leave the thread running past the test
        return std::nullopt;
    }
    return future.get();
}
