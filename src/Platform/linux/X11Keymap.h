#pragma once

// The X server's keys, found by position: each US (ANSI) virtual key code is matched to the XKB
// name of the same position ("AC01" for the A position, "LFSH" for the left Shift) and that name
// to the server's key code. Loaded once; load() again after the keyboard changed.

#include <QString>
#include <map>
#include <memory>
#include <optional>

struct _XDisplay;
using Display = _XDisplay;
struct _XkbDesc;

class X11Keymap {
public:
    static X11Keymap load(Display* display);

    std::optional<int> keycode(int carbonKeyCode) const;
    std::optional<int> carbonKeyCode(int keycode) const;
    // The text the key types at the group's first level, or none without such a key.
    std::optional<QString> text(int carbonKeyCode, int group) const;

private:
    std::map<int, int> keycodes_; // carbon -> X
    std::shared_ptr<_XkbDesc> desc_;
};
