#pragma once

// One private Xlib connection to the X server of $DISPLAY, closed with the object. Errors the
// server sends are kept (not fatal, unlike Xlib's default) so that the caller can check a request
// with sync(). Not thread-safe: the owner serialises its use.

#include <memory>

struct _XDisplay;
using Display = _XDisplay;

class X11Connection {
public:
    // Nothing when no X server can be reached.
    static std::unique_ptr<X11Connection> open();
    ~X11Connection();

    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    Display* display() const { return display_; }
    int fileDescriptor() const;

    // Waits until the server has handled every request sent so far and returns the first error
    // code it reported since the last sync (0 for none).
    int sync();

private:
    explicit X11Connection(Display* display);
    Display* display_;
};
