/*
 * Answers questions about the windows of the desktop over one X connection shared by the whole
 * process. Public methods take the mutex, get the connection from display(), which opens it on
 * first use, and return an empty, zero or false result when there is none. Window properties pass
 * through readProperty(), which owns the returned memory, and are then decoded by longs() or
 * atomNames(), or as text.
 */
#include "Platform/linux/X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <memory>

namespace {

// A window can vanish between two requests; such errors are expected and must not end the process.
int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

struct XFreeDeleter {
    void operator()(void* data) const {
        if (data) {
            XFree(data);
        }
    }
};
using XData = std::unique_ptr<unsigned char, XFreeDeleter>;

// The count is in items of the given format, not in bytes: bytes for format 8, longs for format
// 32.
struct Property {
    XData data;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
};

// Gives none when the property is missing or the request fails. A property of a type other than
// the requested one comes back with a count of 0, so callers also check for an empty value.
std::optional<Property> readProperty(Display* display, Window window, const char* name, Atom requestedType) {
    // True looks the atom up without creating it; a name the server has never seen cannot be set
    // on any window.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None) {
        return std::nullopt;
    }
    Property property;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length is in units of four bytes, so at most 65536 items of format 32 (256 KiB) are
    // read; False leaves the property in place for other clients.
    if (XGetWindowProperty(display, window, atom, 0, 1 << 16, False, requestedType, &property.type,
                           &property.format, &property.count, &remaining, &data) != Success) {
        return std::nullopt;
    }
    // Taken over before the checks, so that the memory is also freed when they return early.
    property.data.reset(data);
    if (!data || property.type == None) {
        return std::nullopt;
    }
    return property;
}

// 32-bit properties come back as arrays of long, whatever the server's word size.
std::vector<unsigned long> longs(const Property& property) {
    std::vector<unsigned long> values;
    if (property.format != 32) {
        return values;
    }
    const auto* items = reinterpret_cast<const unsigned long*>(property.data.get());
    values.assign(items, items + property.count);
    return values;
}

// Asks the server once for each atom; an atom it cannot name is skipped, so the result may be
// shorter than the input.
QStringList atomNames(Display* display, const std::vector<unsigned long>& atoms) {
    QStringList names;
    for (unsigned long atom : atoms) {
        if (char* name = XGetAtomName(display, Atom(atom))) {
            names.append(QString::fromLatin1(name));
            XFree(name);
        }
    }
    return names;
}

} // namespace

X11Windows& X11Windows::shared() {
    static X11Windows instance;
    return instance;
}

X11Windows::X11Windows() = default;

X11Windows::~X11Windows() {
    if (display_) {
        XCloseDisplay(static_cast<Display*>(display_));
    }
}

// The caller must hold mutex_. The attempt is made only once: if it fails, later calls return null
// without trying again. The error handler it installs applies to the whole process, not just this
// connection.
void* X11Windows::display() {
    if (!opened_) {
        opened_ = true;
        XSetErrorHandler(ignoreXErrors);
        display_ = XOpenDisplay(nullptr);
    }
    return display_;
}

bool X11Windows::isAvailable() {
    std::lock_guard lock(mutex_);
    return display() != nullptr;
}

// Returns 0 when the window manager does not publish the property or there is no connection.
unsigned long X11Windows::activeWindow() {
    std::lock_guard lock(mutex_);
    auto* dpy = static_cast<Display*>(display());
    if (!dpy) {
        return 0;
    }
    const auto property = readProperty(dpy, DefaultRootWindow(dpy), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    const auto values = property ? longs(*property) : std::vector<unsigned long>();
    return values.empty() ? 0 : values.front();
}

QVector<unsigned long> X11Windows::stackingOrder() {
    std::lock_guard lock(mutex_);
    auto* dpy = static_cast<Display*>(display());
    QVector<unsigned long> windows;
    if (!dpy) {
        return windows;
    }
    // Without the stacking list the plain client list is used; it names the managed windows, but
    // its order says nothing about which is in front.
    auto property = readProperty(dpy, DefaultRootWindow(dpy), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    if (!property) {
        property = readProperty(dpy, DefaultRootWindow(dpy), "_NET_CLIENT_LIST", XA_WINDOW);
    }
    if (property) {
        for (unsigned long window : longs(*property)) {
            windows.append(window);
        }
    }
    return windows;
}

// Only a failure to read the attributes gives none. A property that cannot be read afterwards
// leaves its field at the default, so callers must allow for partial facts.
std::optional<X11WindowFacts> X11Windows::facts(unsigned long window) {
    std::lock_guard lock(mutex_);
    auto* dpy = static_cast<Display*>(display());
    if (!dpy || window == 0) {
        return std::nullopt;
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, Window(window), &attributes)) {
        return std::nullopt;
    }
    X11WindowFacts facts;
    facts.window = window;
    facts.viewable = attributes.map_state == IsViewable;
    int rootX = 0;
    int rootY = 0;
    Window child = None;
    // The attributes give a position relative to the parent, which is often the window manager's
    // frame. Translating the origin gives root coordinates: a window at 4, 24 inside a frame at
    // 100, 100 becomes 104, 124.
    XTranslateCoordinates(dpy, Window(window), DefaultRootWindow(dpy), 0, 0, &rootX, &rootY, &child);
    facts.frame = QRect(rootX, rootY, attributes.width, attributes.height);

    if (const auto pid = readProperty(dpy, Window(window), "_NET_WM_PID", XA_CARDINAL)) {
        const auto values = longs(*pid);
        if (!values.empty()) {
            facts.pid = qint64(values.front());
        }
    }
    XClassHint hint{nullptr, nullptr};
    if (XGetClassHint(dpy, Window(window), &hint)) {
        facts.instanceName = QString::fromLocal8Bit(hint.res_name);
        facts.className = QString::fromLocal8Bit(hint.res_class);
        // Xlib allocates both strings for the caller, who frees them once they are copied.
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    // The UTF-8 title is preferred; WM_NAME is read only when that one is missing or not made of
    // bytes.
    if (const auto name = readProperty(dpy, Window(window), "_NET_WM_NAME", utf8);
        name && name->format == 8) {
        facts.title =
            QString::fromUtf8(reinterpret_cast<const char*>(name->data.get()), qsizetype(name->count));
    } else if (const auto legacy = readProperty(dpy, Window(window), "WM_NAME", AnyPropertyType);
               legacy && legacy->format == 8) {
        facts.title = QString::fromLocal8Bit(reinterpret_cast<const char*>(legacy->data.get()),
                                             qsizetype(legacy->count));
    }
    if (const auto types = readProperty(dpy, Window(window), "_NET_WM_WINDOW_TYPE", XA_ATOM)) {
        facts.types = atomNames(dpy, longs(*types));
    }
    if (const auto states = readProperty(dpy, Window(window), "_NET_WM_STATE", XA_ATOM)) {
        facts.states = atomNames(dpy, longs(*states));
    }
    if (const auto opacity = readProperty(dpy, Window(window), "_NET_WM_WINDOW_OPACITY", XA_CARDINAL)) {
        const auto values = longs(*opacity);
        if (!values.empty()) {
            // The full 32-bit range maps to 0 to 1, so 0x80000000 is about 0.5. The mask drops the
            // upper bits that a 64-bit long may carry from sign extension.
            facts.opacity = double(values.front() & 0xffffffffUL) / double(0xffffffffUL);
        }
    }
    return facts;
}

// Tries the real thing on the smallest scale, one pixel of the root window, and throws the image
// away.
bool X11Windows::canReadScreen() {
    std::lock_guard lock(mutex_);
    auto* dpy = static_cast<Display*>(display());
    if (!dpy) {
        return false;
    }
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, AllPlanes, ZPixmap);
    if (!image) {
        return false;
    }
    XDestroyImage(image);
    return true;
}

bool X11Windows::hasExtension(const char* name) {
    std::lock_guard lock(mutex_);
    auto* dpy = static_cast<Display*>(display());
    int opcode = 0;
    int event = 0;
    int error = 0;
    // Xlib requires the three output arguments, but only the presence of the extension is
    // returned; the first operand keeps a null connection out of the call.
    return dpy && XQueryExtension(dpy, name, &opcode, &event, &error);
}
