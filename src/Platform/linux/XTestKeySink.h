#pragma once

// Posts key events through the X server's XTEST extension, on a connection of its own. Key
// positions are matched to the server's keys once, when the sink is made. Callable from any
// thread (a mutex serialises the connection).

#include "Platform/KeySink.h"
#include "Platform/linux/X11Connection.h"
#include "Platform/linux/X11Keymap.h"

#include <memory>
#include <mutex>

class XTestKeySink final : public KeySink {
public:
    // Nothing when there is no X server or it lacks XTEST.
    static std::unique_ptr<XTestKeySink> create();

    bool postKey(int carbonKeyCode, bool keyDown) override;
    std::vector<int> heldModifierKeys() override;

private:
    explicit XTestKeySink(std::unique_ptr<X11Connection> connection);

    std::mutex mutex_;
    std::unique_ptr<X11Connection> connection_;
    X11Keymap keymap_;
};
