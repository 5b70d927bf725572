#pragma once

// The keyboard layout in use: what each key position produces. Keys are virtual key codes of the
// US (ANSI) key positions, as for KeySink. Callable from any thread.

#include <QString>
#include <map>
#include <optional>

class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;

    // The text the key types without modifiers in the current layout (possibly empty), or none
    // when the keyboard has no such key.
    virtual std::optional<QString> translate(int carbonKeyCode) const = 0;
    // translate() of every key code from 0 to `lastCarbonKeyCode`, read from one look at the
    // layout; the keys the keyboard lacks are left out.
    virtual std::map<int, QString> translateAll(int lastCarbonKeyCode) const = 0;
    // The name of the current layout, or none when it cannot be read.
    virtual std::optional<QString> currentLayoutName() const = 0;
};
