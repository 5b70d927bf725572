#pragma once

// The status area (tray) of the X session seen from outside, as a user sees a program start:
// whether a process's icon is embedded in the tray, and whether the process answers a right
// click on it with its menu, which only its running event loop does. Any tray of the
// freedesktop system-tray protocol works: an icon counts as embedded once one of its window's
// ancestors belongs to the X client that owns the tray selection. Clicks and keys are sent
// through XTest. Used on one thread.

#include <optional>
#include <sys/types.h>
#include <vector>
#include <xcb/xcb.h>

struct _XDisplay;

class TrayProbe {
public:
    TrayProbe();
    ~TrayProbe();
    TrayProbe(const TrayProbe&) = delete;
    TrayProbe& operator=(const TrayProbe&) = delete;

    // False without a display, without XTest or without a tray on the display.
    bool ok() const { return connection_ != nullptr && input_ != nullptr && trayOwner_ != XCB_NONE; }

    // The viewable window of process `pid` embedded in the tray, if there is one yet.
    std::optional<xcb_window_t> embeddedIcon(pid_t pid);
    // Whether a menu (a viewable pop-up window) of process `pid` shows.
    bool showsMenu(pid_t pid);

    // A right click in the middle of the window.
    void rightClick(xcb_window_t window);
    // Escape, which closes an open menu.
    void pressEscape();

private:
    struct Shown {
        xcb_window_t window;
        bool popup;
        bool inTray;
    };
    std::vector<Shown> viewableWindows(pid_t pid);
    std::vector<xcb_window_t> allWindows();
    bool belongsToTray(xcb_window_t window);
    xcb_atom_t atom(const char* name);

    xcb_connection_t* connection_ = nullptr;
    _XDisplay* input_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_window_t trayOwner_ = XCB_NONE;
    uint32_t clientMask_ = 0;
    xcb_atom_t pidAtom_ = XCB_NONE;
};
