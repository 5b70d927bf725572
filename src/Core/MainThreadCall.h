#pragma once

// Runs a piece of work on the main thread and waits for its result, for background tasks that
// must touch main-thread state (the recorder, published properties). On the main thread the
// work runs at once. The work is bound to `context`: when the context object is destroyed
// before the work ran, the caller gets no value instead of waiting for good.
//
// Never call it from the main thread's own waits (a main thread blocked on a background task
// that waits here would deadlock); the main thread itself only ever runs the work directly.

#include "Platform/MainQueue.h"

#include <QObject>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace main_thread_detail {

template <typename T> struct Slot {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<T> value;
    bool finished = false;

    void finish(std::optional<T> result) {
        {
            std::lock_guard lock(mutex);
            if (finished) {
                return;
            }
            value = std::move(result);
            finished = true;
        }
        changed.notify_all();
    }
};

// Finishes the slot without a value when the posted work is destroyed unrun.
template <typename T> struct Guard {
    std::shared_ptr<Slot<T>> slot;
    ~Guard() {
        if (slot) {
            slot->finish(std::nullopt);
        }
    }
};

struct Done {};

} // namespace main_thread_detail

// The work's result, or none when the context went away first. For work without a result the
// value is `true` when it ran.
template <typename Work> auto callOnMainThread(QObject* context, Work&& work) {
    using Result = std::invoke_result_t<Work>;
    using Stored = std::conditional_t<std::is_void_v<Result>, bool, Result>;
    if (MainQueue::isMainThread()) {
        if constexpr (std::is_void_v<Result>) {
            work();
            return std::optional<Stored>(true);
        } else {
            return std::optional<Stored>(work());
        }
    }
    auto slot = std::make_shared<main_thread_detail::Slot<Stored>>();
    auto guard = std::make_shared<main_thread_detail::Guard<Stored>>();
    guard->slot = slot;
    MainQueue::async(context, [guard, work = std::forward<Work>(work)]() mutable {
        if constexpr (std::is_void_v<Result>) {
            work();
            guard->slot->finish(true);
        } else {
            guard->slot->finish(work());
        }
    });
    guard.reset();
    std::unique_lock lock(slot->mutex);
    slot->changed.wait(lock, [&] { return slot->finished; });
    return std::move(slot->value);
}
