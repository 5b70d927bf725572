/*
 * Examines an X display from outside to find a process's windows, tell its tray icon from its
 * menus, and send clicks and keys. Two connections share the work: xcb asks the questions, Xlib
 * with XTest makes the input. The constructor looks up the root window, the tray's owner and the
 * client mask, on which the later queries rely. embeddedIcon and showsMenu both filter what
 * viewableWindows finds at the moment of the call.
 */
#include "TrayProbe.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// xcb allocates replies with malloc and leaves them to the caller, hence std::free. A failed
// request gives a null pointer, which callers test before use.
template <typename Reply> std::unique_ptr<Reply, decltype(&std::free)> own(Reply* reply) {
    return {reply, &std::free};
}

} // namespace

TrayProbe::TrayProbe() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        // xcb_connect returns an object even on failure, and that too has to be released.
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    // Every client's resource ids share the client's base outside this mask.
    clientMask_ = ~setup->resource_id_mask;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    root_ = screens.data->root;
    pidAtom_ = atom("_NET_WM_PID");
    // The tray manager owns one selection per screen, _NET_SYSTEM_TRAY_S0 for screen 0. Without an
    // owner, trayOwner_ is XCB_NONE.
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber);
    const auto owner = own(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, atom(selection.c_str())), nullptr));
    trayOwner_ = owner ? owner->owner : XCB_NONE;

    input_ = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    // Without XTest the display is closed and input_ is null, which makes rightClick and
    // pressEscape return without sending anything.
    if (input_ != nullptr && !XTestQueryExtension(input_, &event, &error, &major, &minor)) {
        XCloseDisplay(input_);
        input_ = nullptr;
    }
}

TrayProbe::~TrayProbe() {
    if (input_ != nullptr) {
        XCloseDisplay(input_);
    }
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
    }
}

// The 0 for only_if_exists lets the server create an atom that nobody has used yet, so XCB_NONE
// means the request failed.
xcb_atom_t TrayProbe::atom(const char* name) {
    const auto reply = own(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

std::vector<xcb_window_t> TrayProbe::allWindows() {
    // One level at a time, each level's requests sent together.
    std::vector<xcb_window_t> level = {root_};
    std::vector<xcb_window_t> windows;
    while (!level.empty()) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        for (const xcb_window_t window : level) {
            cookies.push_back(xcb_query_tree(connection_, window));
        }
        std::vector<xcb_window_t> next;
        // Replies are awaited only after the whole level was asked, which saves a round trip per
        // window.
        for (const auto& cookie : cookies) {
            const auto tree = own(xcb_query_tree_reply(connection_, cookie, nullptr));
            if (!tree) {
                continue; // gone meanwhile
            }
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            next.insert(next.end(), children, children + xcb_query_tree_children_length(tree.get()));
        }
        windows.insert(windows.end(), next.begin(), next.end());
        level = std::move(next);
    }
    return windows;
}

// Climbs from the window towards the root until an ancestor belongs to the tray's client, because
// an embedded icon is made by the application but sits inside a tray window. With a resource mask
// of 0x1fffff, ids 0x2400005 and 0x2400010 both reduce to 0x2400000 and so share a client.
bool TrayProbe::belongsToTray(xcb_window_t window) {
    const uint32_t trayClient = trayOwner_ & clientMask_;
    while (window != XCB_NONE && window != root_) {
        if ((window & clientMask_) == trayClient) {
            return true;
        }
        const auto tree =
            own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
        // A window that vanishes during the climb counts as outside the tray.
        if (!tree) {
            return false;
        }
        window = tree->parent;
    }
    return false;
}

std::vector<TrayProbe::Shown> TrayProbe::viewableWindows(pid_t pid) {
    std::vector<Shown> shown;
    if (!ok()) {
        return shown;
    }
    const std::vector<xcb_window_t> windows = allWindows();
    std::vector<xcb_get_property_cookie_t> pids;
    for (const xcb_window_t window : windows) {
        pids.push_back(xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1));
    }
    for (size_t i = 0; i < windows.size(); ++i) {
        const auto property = own(xcb_get_property_reply(connection_, pids[i], nullptr));
        // A window without the property answers with format 0, so format and length are checked
        // before the value is read.
        if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) != 4 ||
            *static_cast<const uint32_t*>(xcb_get_property_value(property.get())) != uint32_t(pid)) {
            continue;
        }
        const auto attributes = own(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, windows[i]), nullptr));
        // Viewable means that the ancestors are mapped as well, not just the window itself.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            shown.push_back({windows[i], attributes->override_redirect != 0, belongsToTray(windows[i])});
        }
    }
    return shown;
}

std::optional<xcb_window_t> TrayProbe::embeddedIcon(pid_t pid) {
    for (const Shown& window : viewableWindows(pid)) {
        if (window.inTray) {
            return window.window;
        }
    }
    return std::nullopt;
}

bool TrayProbe::showsMenu(pid_t pid) {
    for (const Shown& window : viewableWindows(pid)) {
        // The tray test keeps an icon that is itself a popup window from passing for a menu.
        if (window.popup && !window.inTray) {
            return true;
        }
    }
    return false;
}

void TrayProbe::rightClick(xcb_window_t window) {
    const auto geometry =
        own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    if (!geometry || input_ == nullptr) {
        return;
    }
    // The pointer is placed relative to the window where it is at that moment, so a tray that
    // moves its icons as they arrive cannot make the click miss.
    XWarpPointer(input_, None, Window(window), 0, 0, 0, 0, geometry->width / 2, geometry->height / 2);
    // Sent on the same connection as the warp, so the server moves the pointer before it sees the
    // press.
    XTestFakeButtonEvent(input_, 3, True, CurrentTime);
    XTestFakeButtonEvent(input_, 3, False, CurrentTime);
    // No reply is awaited here, so without the flush the events could stay in Xlib's buffer.
    XFlush(input_);
}

void TrayProbe::pressEscape() {
    if (input_ == nullptr) {
        return;
    }
    // XTest takes keycodes, which depend on the keyboard mapping, so the keysym is translated
    // first.
    const KeyCode escape = XKeysymToKeycode(input_, XK_Escape);
    XTestFakeKeyEvent(input_, escape, True, CurrentTime);
    XTestFakeKeyEvent(input_, escape, False, CurrentTime);
    XFlush(input_);
}
