/*
 * Translates key positions to text under the layout group in use, and names that group. The public
 * methods take the mutex and call currentGroup() first: it asks the server for the group and drops
 * cached data that queued change events have made stale. Only then do keymap() and groupNames()
 * hand out the cached values, loading them again if they were dropped. Keeping that order is what
 * keeps the answers current.
 */
#include "Platform/linux/XkbKeyboardLayout.h"

#include "Platform/linux/XkbGroups.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

std::unique_ptr<XkbKeyboardLayout> XkbKeyboardLayout::create() {
    auto connection = X11Connection::open();
    if (!connection) {
        return nullptr;
    }
    Display* display = connection->display();
    int opcode = 0;
    int eventType = 0;
    int errorBase = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &eventType, &errorBase, &major, &minor)) {
        return nullptr;
    }
    // Events are selected before the constructor loads the keymap and names, so a change made
    // during loading is still reported and leads to another load.
    const unsigned int changes = XkbNewKeyboardNotifyMask | XkbMapNotifyMask | XkbNamesNotifyMask;
    XkbSelectEvents(display, XkbUseCoreKbd, changes, changes);
    return std::unique_ptr<XkbKeyboardLayout>(new XkbKeyboardLayout(std::move(connection), eventType));
}

// Read at once (the layout is made at start-up, off the main thread), so that the first paste
// does not wait for the keymap either.
XkbKeyboardLayout::XkbKeyboardLayout(std::unique_ptr<X11Connection> connection, int xkbEventType)
    : connection_(std::move(connection)), xkbEventType_(xkbEventType),
      keymap_(X11Keymap::load(connection_->display())),
      groupNames_(XkbGroups::names(connection_->display())) {}

int XkbKeyboardLayout::currentGroup() const {
    Display* display = connection_->display();
    // This must come before the queue is drained, since waiting for the reply is what brings
    // earlier events into it. A group that cannot be read counts as 0.
    const int group = XkbGroups::current(display).value_or(0);
    // The answer came after every event the server sent before it: those are read already.
    while (XEventsQueued(display, QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != xkbEventType_) {
            continue;
        }
        // XKB events share one X event type, so the kind of change is told by this second field.
        switch (reinterpret_cast<const XkbEvent&>(event).any.xkb_type) {
        case XkbMapNotify:
            keymap_.reset();
            break;
        case XkbNamesNotify:
        case XkbNewKeyboardNotify:
            keymap_.reset(); // the key names may have changed with them
            groupNames_.reset();
            break;
        default:
            break;
        }
    }
    return group;
}

// The reference points into the cache, so it holds only until the next currentGroup() call and
// only under the mutex.
const X11Keymap& XkbKeyboardLayout::keymap() const {
    if (!keymap_) {
        keymap_ = X11Keymap::load(connection_->display());
    }
    return *keymap_;
}

const QStringList& XkbKeyboardLayout::groupNames() const {
    if (!groupNames_) {
        groupNames_ = XkbGroups::names(connection_->display());
    }
    return *groupNames_;
}

std::optional<QString> XkbKeyboardLayout::translate(int carbonKeyCode) const {
    const std::lock_guard lock(mutex_);
    const int group = currentGroup();
    return keymap().text(carbonKeyCode, group);
}

std::map<int, QString> XkbKeyboardLayout::translateAll(int lastCarbonKeyCode) const {
    const std::lock_guard lock(mutex_);
    const int group = currentGroup();
    const X11Keymap& keys = keymap();
    std::map<int, QString> texts;
    // The last code is included, and codes without text are left out of the map.
    for (int code = 0; code <= lastCarbonKeyCode; ++code) {
        if (auto text = keys.text(code, group)) {
            texts.emplace(code, std::move(*text));
        }
    }
    return texts;
}

std::optional<QString> XkbKeyboardLayout::currentLayoutName() const {
    const std::lock_guard lock(mutex_);
    const int group = currentGroup();
    const QString name = groupNames().value(group);
    // A group past the list, or one whose name could not be read, gives a null string and so no
    // name.
    if (name.isNull()) {
        return std::nullopt;
    }
    return name;
}
