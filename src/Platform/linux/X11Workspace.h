#pragma once

// The workspace of an X11 desktop: the frontmost application is the owner of the window manager's
// active window (EWMH), named and identified by its desktop entry (matched by StartupWMClass or
// the window class). Any thread.

#include "Platform/Workspace.h"
#include "Platform/linux/X11Windows.h"

class X11Workspace final : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<RunningApplication> runningApplication(qint64 processIdentifier) override;
    // Every desktop entry a menu would show, named as frontmostApplication() names it.
    std::vector<InstalledApplication> installedApplications() override;
    QIcon iconForFile(const QString& path) override;

    // The application that owns a window, as this workspace describes it.
    static RunningApplication applicationOfWindow(const X11WindowFacts& window);
};
