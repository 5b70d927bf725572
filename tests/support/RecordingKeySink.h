#pragma once

// Key sink double: records every posted key event with the time it arrived; thread-safe, since
// typing posts from a thread of its own. Keys listed as missing are refused. A modifier key is
// held from its posted key-down to its key-up, or while the test holds it as the user. Events of
// character keys are recorded with their character (and key code -1); each time the character
// keys are put back counts, and character keys can be made to fail as on a keyboard without a
// spare key.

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
        char32_t character = 0;
        bool operator==(const Event& other) const {
            return keyCode == other.keyCode && keyDown == other.keyDown && character == other.character;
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
    bool postCharacterKey(char32_t codePoint, bool keyDown) override {
        const std::lock_guard lock(mutex_);
        if (noSpareKey_) {
            return false;
        }
        events_.push_back({-1, keyDown, std::chrono::steady_clock::now(), codePoint});
        return true;
    }
    void putBackCharacterKeys() override {
        const std::lock_guard lock(mutex_);
        ++putBacks_;
        putBackAt_ = std::chrono::steady_clock::now();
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
    void setNoSpareKey() {
        const std::lock_guard lock(mutex_);
        noSpareKey_ = true;
    }
    int putBacks() const {
        const std::lock_guard lock(mutex_);
        return putBacks_;
    }
    std::chrono::steady_clock::time_point lastPutBack() const {
        const std::lock_guard lock(mutex_);
        return putBackAt_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
    QSet<int> missing_;
    QSet<int> held_;
    bool noSpareKey_ = false;
    int putBacks_ = 0;
    std::chrono::steady_clock::time_point putBackAt_;
};
