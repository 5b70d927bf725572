#pragma once

// The keyboard layout of the X server, read afresh from its XKB keymap on every call, so that a
// layout switched meanwhile is seen. Callable from any thread.

#include "Platform/KeyboardLayout.h"
#include "Platform/linux/X11Connection.h"

#include <memory>
#include <mutex>

class XkbKeyboardLayout final : public KeyboardLayout {
public:
    // Nothing when there is no X server.
    static std::unique_ptr<XkbKeyboardLayout> create();

    std::optional<QString> translate(int carbonKeyCode) const override;
    std::map<int, QString> translateAll(int lastCarbonKeyCode) const override;
    std::optional<QString> currentLayoutName() const override;

private:
    explicit XkbKeyboardLayout(std::unique_ptr<X11Connection> connection);

    mutable std::mutex mutex_;
    std::unique_ptr<X11Connection> connection_;
};
