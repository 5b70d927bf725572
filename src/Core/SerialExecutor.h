#pragma once

// One worker thread that runs submitted jobs one at a time, in the order they were submitted.
// The engines that hold a model use it so that their calls never overlap, and the recorder so
// that its file writes keep their order off the main thread. Destruction runs the jobs already
// submitted, then joins the thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

class SerialExecutor {
public:
    SerialExecutor();
    ~SerialExecutor();
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    // Queues `job`; the future holds its result once it has run on the worker thread.
    template <typename F> auto submit(F job) -> std::future<std::invoke_result_t<F>> {
        using R = std::invoke_result_t<F>;
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(job));
        auto future = task->get_future();
        enqueue([task] { (*task)(); });
        return future;
    }

    bool isWorkerThread() const { return std::this_thread::get_id() == worker_.get_id(); }

private:
    void enqueue(std::function<void()> job);
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};
