#pragma once

// Posts synthetic key events to the focused application, as if the user pressed the keys. Keys
// are key positions of the US (ANSI) keyboard as virtual key codes (0 is the A position, 56 the
// left Shift, 59 the left Control); the application receives what its layout puts on those keys.
// Callable from any thread; each call posts one event at once. A key the keyboard does not have
// is not posted (false).
//
// Characters that no key types (outside the US keys, or absent from the layout) go through
// postCharacterKey(): a spare key of the keyboard is bound to the character for the key press.
// Such keys stay bound, so that a character typed again needs no new binding, until
// putBackCharacterKeys() gives the keyboard its layout back; the application must have read the
// last typed character by then.

#include <vector>

class KeySink {
public:
    // The right Command, then Command, Shift, Option and Control on the left, then Shift, Option
    // and Control on the right.
    static constexpr int modifierKeyCodes[] = {54, 55, 56, 58, 59, 60, 61, 62};

    virtual ~KeySink() = default;

    virtual bool postKey(int carbonKeyCode, bool keyDown) = 0;
    // One event of the key bound to the character (a key-down binds it when it has no key yet);
    // false when the keyboard has no spare key or the character cannot be typed (a control
    // character other than the tab).
    virtual bool postCharacterKey(char32_t codePoint, bool keyDown) = 0;
    virtual void putBackCharacterKeys() = 0;
    // The modifier keys (Shift, Control, Option, Command, left and right) held down at this
    // moment, by the user or by posted events, as virtual key codes in ascending order.
    virtual std::vector<int> heldModifierKeys() = 0;
};
