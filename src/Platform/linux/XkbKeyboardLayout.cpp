#include "Platform/linux/XkbKeyboardLayout.h"

#include "Platform/linux/X11Keymap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XKBstr.h>

std::unique_ptr<XkbKeyboardLayout> XkbKeyboardLayout::create() {
    auto connection = X11Connection::open();
    if (!connection) {
        return nullptr;
    }
    return std::unique_ptr<XkbKeyboardLayout>(new XkbKeyboardLayout(std::move(connection)));
}

XkbKeyboardLayout::XkbKeyboardLayout(std::unique_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {}

int XkbKeyboardLayout::currentGroup() const {
    XkbStateRec state{};
    if (XkbGetState(connection_->display(), XkbUseCoreKbd, &state) != Success) {
        return 0;
    }
    return state.group;
}

std::optional<QString> XkbKeyboardLayout::translate(int carbonKeyCode) const {
    const std::lock_guard lock(mutex_);
    const auto keymap = X11Keymap::load(connection_->display());
    return keymap.text(carbonKeyCode, currentGroup());
}

std::optional<QString> XkbKeyboardLayout::currentLayoutName() const {
    const std::lock_guard lock(mutex_);
    Display* display = connection_->display();
    XkbDescPtr desc = XkbAllocKeyboard();
    if (desc == nullptr) {
        return std::nullopt;
    }
    std::optional<QString> name;
    if (XkbGetNames(display, XkbGroupNamesMask, desc) == Success && desc->names) {
        const Atom atom = desc->names->groups[currentGroup() % XkbNumKbdGroups];
        if (atom != None) {
            if (char* text = XGetAtomName(display, atom)) {
                name = QString::fromUtf8(text);
                XFree(text);
            }
        }
    }
    XkbFreeKeyboard(desc, 0, True);
    return name;
}
