#pragma once

// The one thread on which every AT-SPI call of the process is made: libatspi is not thread-safe
// and its calls block until the other application answers. The thread runs its own GLib main
// context (events of the accessibility bus are delivered there), so the Qt main loop is never
// involved. Callers on any thread hand it a task and wait a bounded time for the answer; a task
// that takes longer keeps running there, and its answer is dropped.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

class AtspiThread {
public:
    // Method calls to other applications give up after this long.
    static constexpr int callTimeoutMs = 1500;

    // The process's accessibility thread, started on first use; it lives until the process ends.
    static AtspiThread& shared();

    // Whether the accessibility bus could be joined.
    bool isConnected();
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

    // Runs the task there (at once when already there); none when it did not finish in time.
    template <typename R> std::optional<R> run(std::function<R()> task, std::chrono::milliseconds timeout) {
        if (isCurrent()) {
            return task();
        }
        struct State {
            std::mutex mutex;
            std::condition_variable done;
            std::optional<R> result;
        };
        auto state = std::make_shared<State>();
        post([state, task = std::move(task)] {
            R result = task();
            std::lock_guard lock(state->mutex);
            state->result = std::move(result);
            state->done.notify_all();
        });
        std::unique_lock lock(state->mutex);
        state->done.wait_for(lock, timeout, [&] { return state->result.has_value(); });
        return std::move(state->result);
    }

    // Runs the task there later, without waiting.
    void post(std::function<void()> task);

private:
    AtspiThread();
    void main();

    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::mutex startMutex_;
    std::condition_variable started_;
    bool ready_ = false;
    bool connected_ = false;
    std::thread thread_;
};
