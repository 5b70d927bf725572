#pragma once

// The application's event bus. Parts that hold no reference to each other exchange named events
// here. Delivery is synchronous: every observer of a name runs on the posting thread, before
// `post` returns, with the object exactly as posted (an invalid QVariant when there is none).
// Observers may be added and removed from any thread, also from inside a handler.

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

using EventName = QString;
using EventHandler = std::function<void(const QVariant& object)>;

class NotificationCenter;

// Keeps an observation alive; destroying it (or calling `cancel`) removes the observer, so a
// handler never runs after its owner is gone.
class Observation {
public:
    Observation() = default;
    Observation(NotificationCenter* center, std::uint64_t id) : center_(center), id_(id) {}
    Observation(Observation&& other) noexcept;
    Observation& operator=(Observation&& other) noexcept;
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    ~Observation();

    void cancel();
    // Gives up the handle: the observer stays registered for the life of the center.
    void release() { center_ = nullptr; }

private:
    NotificationCenter* center_ = nullptr;
    std::uint64_t id_ = 0;
};

class NotificationCenter {
public:
    static NotificationCenter& defaultCenter();

    [[nodiscard]] Observation addObserver(const EventName& name, EventHandler handler);
    void removeObserver(std::uint64_t id);
    void post(const EventName& name, const QVariant& object = {});

private:
    struct Entry {
        std::uint64_t id;
        EventName name;
        std::shared_ptr<EventHandler> handler;
    };

    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::uint64_t nextId_ = 1;
};
