#pragma once

// The key monitor on X11: XInput 2 raw key presses on the root window, which the server sends
// whichever window has the focus and without taking the key from it. The modifiers held are
// followed from the raw events of the modifier keys. Events are read on the main thread.

#include "Platform/KeyMonitor.h"
#include "Platform/linux/X11Connection.h"
#include "Platform/linux/X11Keymap.h"

#include <QSet>
#include <memory>

class QSocketNotifier;

class XInputKeyMonitor final : public KeyMonitor {
    Q_OBJECT
public:
    // Nothing when there is no X server.
    static std::unique_ptr<XInputKeyMonitor> create();

    bool start() override;

private:
    explicit XInputKeyMonitor(std::unique_ptr<X11Connection> connection);
    void readEvents();

    std::unique_ptr<X11Connection> connection_;
    X11Keymap keymap_;
    int opcode_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QSet<int> heldModifierKeys_;
};
