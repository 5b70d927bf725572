#pragma once

// Posts synthetic key events to the focused application, as if the user pressed the keys. Keys
// are key positions of the US (ANSI) keyboard as virtual key codes (0 is the A position, 56 the
// left Shift, 59 the left Control); the application receives what its layout puts on those keys.
// Callable from any thread; each call posts one event at once. A key the keyboard does not have
// is not posted (false).

class KeySink {
public:
    virtual ~KeySink() = default;

    virtual bool postKey(int carbonKeyCode, bool keyDown) = 0;
};
