/*
 * Reads the names of the XKB layout groups and the number of the group in use, each with a fresh
 * request on the caller's connection.
 */
#include "Platform/linux/XkbGroups.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XKBstr.h>

namespace XkbGroups {

QStringList names(Display* display) {
    QStringList names;
    XkbDescPtr desc = XkbAllocKeyboard();
    if (desc == nullptr) {
        return names;
    }
    if (XkbGetNames(display, XkbGroupNamesMask, desc) == Success && desc->names) {
        for (int group = 0; group < XkbNumKbdGroups && desc->names->groups[group] != None; ++group) {
            char* text = XGetAtomName(display, desc->names->groups[group]);
            // An unreadable name still takes a place in the list, because a position in it is the
            // group number.
            names.append(text ? QString::fromUtf8(text) : QString());
            if (text) {
                XFree(text);
            }
        }
    }
    // True frees the whole description, including the names fetched into it.
    XkbFreeKeyboard(desc, 0, True);
    return names;
}

std::optional<int> current(Display* display) {
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) {
        return std::nullopt;
    }
    return state.group;
}

} // namespace XkbGroups
