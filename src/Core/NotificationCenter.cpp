/*
 * Registers handlers under event names and calls the matching ones in registration order when an
 * event is posted. Adding returns a movable handle that removes its observer by id when destroyed.
 * One mutex guards the list but is never held while a handler runs.
 */
#include "Core/NotificationCenter.h"

#include <algorithm>

Observation::Observation(Observation&& other) noexcept : center_(other.center_), id_(other.id_) {
    // The emptied handle must not remove the observer that now belongs to the new one.
    other.center_ = nullptr;
}

Observation& Observation::operator=(Observation&& other) noexcept {
    if (this != &other) {
        // The observer held until now is removed first; overwriting its id would leave it
        // registered with no handle.
        cancel();
        center_ = other.center_;
        id_ = other.id_;
        other.center_ = nullptr;
    }
    return *this;
}

Observation::~Observation() { cancel(); }

void Observation::cancel() {
    if (center_ != nullptr) {
        center_->removeObserver(id_);
        center_ = nullptr;
    }
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

Observation NotificationCenter::addObserver(const EventName& name, EventHandler handler) {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = nextId_++;
    // Shared ownership keeps a handler alive while it runs, even if it removes its own entry.
    entries_.push_back(Entry{id, name, std::make_shared<EventHandler>(std::move(handler))});
    return Observation(this, id);
}

void NotificationCenter::removeObserver(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [id](const Entry& entry) { return entry.id == id; });
}

void NotificationCenter::post(const EventName& name, const QVariant& object) {
    // Handlers run outside the lock so that they may post, observe or cancel themselves.
    std::vector<std::pair<std::uint64_t, std::shared_ptr<EventHandler>>> matching;
    {
        std::lock_guard lock(mutex_);
        for (const Entry& entry : entries_) {
            if (entry.name == name) {
                matching.emplace_back(entry.id, entry.handler);
            }
        }
    }
    // Each id is looked up again because an earlier handler may have cancelled it. Observers added
    // during the post are not in this snapshot and first hear the next event.
    for (const auto& [id, handler] : matching) {
        bool stillRegistered = false;
        {
            std::lock_guard lock(mutex_);
            stillRegistered = std::any_of(entries_.begin(), entries_.end(),
                                          [id = id](const Entry& entry) { return entry.id == id; });
        }
        if (stillRegistered) {
            (*handler)(object);
        }
    }
}
