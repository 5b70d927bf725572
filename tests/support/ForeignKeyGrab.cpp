/*
 * Grabs one key on the root window over an X connection of its own. Closing that connection ends
 * the grab, because the X server ties grabs to the client.
 */
#include "support/ForeignKeyGrab.h"

#include <X11/Xlib.h>

ForeignKeyGrab::ForeignKeyGrab(const char* keysymName, bool controlAlt) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return;
    }
    display_ = display;
    const KeyCode keycode = XKeysymToKeycode(display, XStringToKeysym(keysymName));
    const unsigned modifiers = controlAlt ? ControlMask | Mod1Mask : 0;
    XGrabKey(display, keycode, modifiers, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
    // XGrabKey only queues its request; this waits until the server has processed it.
    XSync(display, False);
    held_ = keycode != 0;
}

ForeignKeyGrab::~ForeignKeyGrab() {
    if (display_ != nullptr) {
        XCloseDisplay(static_cast<Display*>(display_));
    }
}
