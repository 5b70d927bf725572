#pragma once

// Posts key events through the X server's XTEST extension, on a connection of its own. Key
// positions are matched to the server's keys once, when the sink is made. Callable from any
// thread (a mutex serialises the connection). Character keys are bound with the core keyboard
// mapping requests; the sink puts them back when it goes.

#include "Platform/KeySink.h"
#include "Platform/linux/X11CharacterKeys.h"
#include "Platform/linux/X11Connection.h"
#include "Platform/linux/X11Keymap.h"

#include <memory>
#include <mutex>
#include <optional>

class XTestKeySink final : public KeySink {
public:
    // Nothing when there is no X server or it lacks XTEST.
    static std::unique_ptr<XTestKeySink> create();

    bool postKey(int carbonKeyCode, bool keyDown) override;
    bool postCharacterKey(char32_t codePoint, bool keyDown) override;
    void putBackCharacterKeys() override;
    std::vector<int> heldModifierKeys() override;

private:
    explicit XTestKeySink(std::unique_ptr<X11Connection> connection);
    // One event of the server's key; with the mutex held.
    bool post(std::optional<int> keycode, bool keyDown);

    std::mutex mutex_;
    std::unique_ptr<X11Connection> connection_;
    X11Keymap keymap_;
    X11CharacterKeys characterKeys_;
};
