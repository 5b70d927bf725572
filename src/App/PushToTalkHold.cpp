#include "App/PushToTalkHold.h"

#include "Core/AppSwitches.h"

#include <QDateTime>

PushToTalkHold::PushToTalkHold(std::function<void()> onPress, std::function<void()> onHoldRelease,
                               Clock clock)
    : onPress_(std::move(onPress)), onHoldRelease_(std::move(onHoldRelease)), clock_(std::move(clock)) {
    if (!clock_) {
        clock_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
    }
}

void PushToTalkHold::install(ShortcutRegistry& registry, const QString& name) {
    registry.onKeyDown(name, [this] { keyDown(); });
    registry.onKeyUp(name, [this] { keyUp(); });
}

void PushToTalkHold::keyDown() {
    pressedAt_ = clock_();
    if (onPress_) {
        onPress_();
    }
}

void PushToTalkHold::keyUp() {
    if (!AppSwitches::pushToTalkEnabled.read() || clock_() - pressedAt_ < minimumHoldMs) {
        return;
    }
    if (onHoldRelease_) {
        onHoldRelease_();
    }
}
