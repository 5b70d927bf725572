/*
 * Passes jobs from submitting threads to one worker through a mutex-guarded queue.
 */
#include "Core/SerialExecutor.h"

// `worker_` is declared last, so all that `run` uses exists before the thread starts.
SerialExecutor::SerialExecutor() : worker_([this] { run(); }) {}

SerialExecutor::~SerialExecutor() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void SerialExecutor::enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialExecutor::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Tests the queue, not `stopping_`: two jobs left at destruction both still run.
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs unlocked, so a job can submit another without deadlock.
        job();
    }
}
