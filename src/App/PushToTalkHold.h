#pragma once

// The key-down and key-up handlers of the toggle shortcut: a press always toggles; with
// push-to-talk on, the release toggles again when the key was held at least 200 ms, so a hold
// records while the key is down and a tap leaves the dictation running until the next press.
// Main thread only.

#include "Platform/ShortcutRegistry.h"

#include <QString>
#include <functional>

class PushToTalkHold {
public:
    using Clock = std::function<qint64()>;
    static constexpr qint64 minimumHoldMs = 200;

    // `onPress` runs at every key-down, `onHoldRelease` at a key-up after a hold while
    // `pushToTalkEnabled` is on. `clock` gives milliseconds since 1970; `holdClock` milliseconds
    // of a clock that a change of the system time leaves alone, which measures the hold.
    PushToTalkHold(std::function<void()> onPress, std::function<void()> onHoldRelease, Clock clock = {},
                   Clock holdClock = {});

    // Installs the two handlers for `name` (which enables its hot key).
    void install(ShortcutRegistry& registry, const QString& name);

    void keyDown();
    void keyUp();
    // When the key was last pressed, in milliseconds since 1970 (0 before the first press).
    qint64 pressedAt() const { return pressedAt_; }

private:
    std::function<void()> onPress_;
    std::function<void()> onHoldRelease_;
    Clock clock_;
    Clock holdClock_;
    qint64 pressedAt_ = 0;
    qint64 heldSince_ = 0; // on the hold clock
};
