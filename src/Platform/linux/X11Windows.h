#pragma once

// The window manager's view of the X server's windows (EWMH), read over a connection of our own
// that is separate from Qt's. Every function takes the connection's lock, so any thread may
// call them; requests about a window that has gone away answer nothing instead of ending the
// process. Without a display everything answers nothing.

#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <mutex>
#include <optional>

struct X11WindowFacts {
    unsigned long window = 0;
    qint64 pid = -1;
    QString instanceName; // WM_CLASS, first part
    QString className;    // WM_CLASS, second part
    QString title;        // _NET_WM_NAME, else WM_NAME
    QRect frame;          // root coordinates
    bool viewable = false;
    QStringList types;  // _NET_WM_WINDOW_TYPE atom names
    QStringList states; // _NET_WM_STATE atom names
    double opacity = 1.0;
};

class X11Windows {
public:
    static X11Windows& shared();

    bool isAvailable();
    // _NET_ACTIVE_WINDOW of the root window; 0 when none.
    unsigned long activeWindow();
    // _NET_CLIENT_LIST_STACKING, bottom to top.
    QVector<unsigned long> stackingOrder();
    std::optional<X11WindowFacts> facts(unsigned long window);
    // Whether the X server offers the extension (e.g. "XTEST").
    bool hasExtension(const char* name);
    // Whether a 1 × 1 image of the root window can be read.
    bool canReadScreen();

private:
    X11Windows();
    ~X11Windows();
    void* display(); // Display*, opened on first use

    std::recursive_mutex mutex_;
    void* display_ = nullptr;
    bool opened_ = false;
};
