#pragma once

// Key sink double: records every posted key event with the time it arrived; thread-safe, since
// typing posts from a thread of its own. Keys listed as missing are refused. A modifier key is
// held from its posted key-down to its key-up, or while the test holds it as the user.

#include "Platform/KeySink.h"

#include <QSet>
#include <chrono>
#include <mutex>
#include <vector>

class RecordingKeySink final : public KeySink {
public:
    struct Event {
        int keyCode;
        bool keyDown;
        std::chrono::steady_clock::time_point at;
        bool operator==(const Event& other) const {
            return keyCode == other.keyCode && keyDown == other.keyDown;
        }
    };

    bool postKey(int carbonKeyCode, bool keyDown) override {
        const std::lock_guard lock(mutex_);
        if (missing_.contains(carbonKeyCode)) {
            return false;
        }
        events_.push_back({carbonKeyCode, keyDown, std::chrono::steady_clock::now()});
        if (keyDown) {
            held_.insert(carbonKeyCode);
        } else {
            held_.remove(carbonKeyCode);
        }
        return true;
    }
    std::vector<int> heldModifierKeys() override {
        const std::lock_guard lock(mutex_);
        std::vector<int> held;
        for (const int key : modifierKeyCodes) {
            if (held_.contains(key)) {
                held.push_back(key);
            }
        }
        return held;
    }
    // As if the user pressed or let go of a key on the keyboard: nothing is recorded.
    void holdAsTheUser(int carbonKeyCode, bool down) {
        const std::lock_guard lock(mutex_);
        if (down) {
            held_.insert(carbonKeyCode);
        } else {
            held_.remove(carbonKeyCode);
        }
    }

    std::vector<Event> events() const {
        const std::lock_guard lock(mutex_);
        return events_;
    }
    std::size_t count() const {
        const std::lock_guard lock(mutex_);
        return events_.size();
    }
    void clear() {
        const std::lock_guard lock(mutex_);
        events_.clear();
    }
    void setMissing(int carbonKeyCode) {
        const std::lock_guard lock(mutex_);
        missing_.insert(carbonKeyCode);
    }

private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
    QSet<int> missing_;
    QSet<int> held_;
};
