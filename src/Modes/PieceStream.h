#pragma once

// An unbounded stream of text pieces from one producer thread to one consumer. The consumer may
// cancel it; the producer sees that and stops at its next step.

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

class PieceStream {
public:
    void yield(const QString& piece) {
        {
            std::lock_guard lock(mutex_);
            pieces_.push_back(piece);
        }
        changed_.notify_all();
    }
    void finish() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        changed_.notify_all();
    }
    // The next piece, or none once the stream has finished and every piece was read.
    std::optional<QString> next() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !pieces_.empty() || finished_; });
        if (pieces_.empty()) {
            return std::nullopt;
        }
        QString piece = std::move(pieces_.front());
        pieces_.pop_front();
        return piece;
    }
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QString> pieces_;
    bool finished_ = false;
    std::atomic<bool> cancelled_ = false;
};
