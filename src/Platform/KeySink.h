#pragma once

// Posts synthetic key events to the focused application, as if the user pressed the keys. Keys
// are key positions of the US (ANSI) keyboard as virtual key codes (0 is the A position, 56 the
// left Shift, 59 the left Control); the application receives what its layout puts on those keys.
// Callable from any thread; each call posts one event at once. A key the keyboard does not have
// is not posted (false).

#include <vector>

class KeySink {
public:
    // The right Command, then Command, Shift, Option and Control on the left, then Shift, Option
    // and Control on the right.
    static constexpr int modifierKeyCodes[] = {54, 55, 56, 58, 59, 60, 61, 62};

    virtual ~KeySink() = default;

    virtual bool postKey(int carbonKeyCode, bool keyDown) = 0;
    // The modifier keys (Shift, Control, Option, Command, left and right) held down at this
    // moment, by the user or by posted events, as virtual key codes in ascending order.
    virtual std::vector<int> heldModifierKeys() = 0;
};
