/*
 * Times a key press and runs the release callback only after a long enough hold. keyDown() takes
 * two readings, one for pressedAt() and one that keyUp() subtracts from.
 */
#include "App/PushToTalkHold.h"

#include "Core/AppSwitches.h"

#include <QDateTime>
#include <chrono>

PushToTalkHold::PushToTalkHold(std::function<void()> onPress, std::function<void()> onHoldRelease,
                               Clock clock, Clock holdClock)
    : onPress_(std::move(onPress)), onHoldRelease_(std::move(onHoldRelease)), clock_(std::move(clock)),
      holdClock_(std::move(holdClock)) {
    if (!clock_) {
        clock_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
    }
    if (!holdClock_) {
        holdClock_ = [] {
            return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
        };
    }
}

void PushToTalkHold::install(ShortcutRegistry& registry, const QString& name) {
    // The handlers capture this, so the object must outlive their use by the registry.
    registry.onKeyDown(name, [this] { keyDown(); });
    registry.onKeyUp(name, [this] { keyUp(); });
}

void PushToTalkHold::keyDown() {
    pressedAt_ = clock_();
    heldSince_ = holdClock_();
    if (onPress_) {
        onPress_();
    }
}

void PushToTalkHold::keyUp() {
    // The switch is read at the release, so a change made during the hold counts. 199 ms does
    // nothing; 200 ms runs the callback.
    if (!AppSwitches::pushToTalkEnabled.read() || holdClock_() - heldSince_ < minimumHoldMs) {
        return;
    }
    if (onHoldRelease_) {
        onHoldRelease_();
    }
}
