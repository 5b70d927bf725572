#pragma once

// The keyboard layout of the X server from its XKB keymap. The keymap and the group names are
// kept until the server tells of a change to them; every call asks the server for the group in
// use, and once that answer is in, every change the server made before it has been told, so a
// layout switched or remapped meanwhile is seen. Callable from any thread.

#include "Platform/KeyboardLayout.h"
#include "Platform/linux/X11Connection.h"
#include "Platform/linux/X11Keymap.h"

#include <QStringList>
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
    XkbKeyboardLayout(std::unique_ptr<X11Connection> connection, int xkbEventType);

    // The group in use (0 when it cannot be read), after which the changes told so far are
    // applied to what is kept. The caller holds the mutex.
    int currentGroup() const;
    const X11Keymap& keymap() const;
    const QStringList& groupNames() const;

    mutable std::mutex mutex_;
    std::unique_ptr<X11Connection> connection_;
    int xkbEventType_;
    mutable std::optional<X11Keymap> keymap_;
    mutable std::optional<QStringList> groupNames_;
};
