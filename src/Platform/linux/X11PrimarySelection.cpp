/*
 * Fetches the selected text from the window that owns the selection, after checking which process
 * that window belongs to. Each call opens its own connection, looks up the owner, asks it to
 * convert the selection into a property of a temporary window, waits for the answer and reads the
 * property. The connection closes on return, so no state is kept between calls.
 */
#include "Platform/linux/X11PrimarySelection.h"

#include "Platform/linux/X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <poll.h>

namespace {

// The process of the X client that created the window; none when the server does not know it.
std::optional<qint64> processOfWindow(Display* display, Window window) {
    int eventBase = 0;
    int errorBase = 0;
    if (!XResQueryExtension(display, &eventBase, &errorBase)) {
        return std::nullopt;
    }
    XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    if (XResQueryClientIds(display, 1, &spec, &count, &values) != Success) {
        return std::nullopt;
    }
    std::optional<qint64> pid;
    // Stops at the first positive process id; entries that hold no process id are passed over.
    for (long i = 0; i < count && !pid; ++i) {
        const pid_t found = XResGetClientPid(&values[i]);
        if (found > 0) {
            pid = found;
        }
    }
    XResClientIdsDestroy(count, values);
    return pid;
}

// Waits for the owner's answer to our conversion request.
bool waitForNotify(Display* display, Window requestor, XEvent& event) {
    // The deadline is fixed once, so unrelated events that wake the loop cannot stretch the wait:
    // after 300 ms, poll gets at most 700.
    const auto deadline = std::chrono::steady_clock::now() + X11PrimarySelection::answerTimeout;
    for (;;) {
        if (XCheckTypedWindowEvent(display, requestor, SelectionNotify, &event)) {
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Also keeps a negative timeout from reaching poll, which would then wait without limit.
        if (left.count() <= 0) {
            return false;
        }
        pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
        poll(&descriptor, 1, int(left.count()));
        // Moves what has arrived into Xlib's queue, where the next check looks for the answer.
        XEventsQueued(display, QueuedAfterReading);
    }
}

} // namespace

namespace X11PrimarySelection {

std::optional<QString> textOwnedBy(qint64 processIdentifier) {
    const auto connection = X11Connection::open();
    if (!connection || processIdentifier <= 0) {
        return std::nullopt;
    }
    Display* display = connection->display();
    const Window owner = XGetSelectionOwner(display, XA_PRIMARY);
    // An owner whose process is unknown compares unequal to the number asked for, so it is refused
    // too.
    if (owner == None || processOfWindow(display, owner) != processIdentifier) {
        return std::nullopt;
    }
    // The window is never mapped; it only gives the owner a place to put the answer.
    const Window requestor = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom property = XInternAtom(display, "PARLAVINETTO_PRIMARY", False);
    XConvertSelection(display, XA_PRIMARY, utf8, property, requestor, CurrentTime);
    XFlush(display);
    std::optional<QString> text;
    XEvent event;
    // A property of None in the answer means that the owner could not convert to UTF-8.
    if (waitForNotify(display, requestor, event) && event.xselection.property != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        // The length is in units of four bytes, so 1 << 24 allows 64 MiB; True deletes the
        // property once it is read to the end.
        if (XGetWindowProperty(display, requestor, property, 0, 1L << 24, True, AnyPropertyType, &type,
                               &format, &count, &remaining, &data) == Success) {
            // An incremental transfer announces itself with another type, so it fails this test
            // and the text stays none.
            if (type == utf8 && format == 8 && remaining == 0) {
                text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(count));
            }
            if (data) {
                XFree(data);
            }
        }
    }
    XDestroyWindow(display, requestor);
    connection->sync();
    return text;
}

} // namespace X11PrimarySelection
