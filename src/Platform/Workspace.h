#pragma once

// The desktop's view of running applications: which one is in front, what is known about a
// process, and the icon of an application. The Linux implementation reads the active window of
// the X server (EWMH) and the desktop entries of the installed applications.
//
// Any thread may call it; each call asks the desktop again and nothing is cached between calls.
// Every failure reads as "no application" (none) or an empty icon.

#include <QIcon>
#include <QString>
#include <optional>
#include <vector>

struct RunningApplication {
    qint64 processIdentifier = -1;
    // The name users know the application by (the desktop entry's Name); none when unknown.
    std::optional<QString> localizedName;
    // The application's identifier in reverse-domain form (see ApplicationIdentifiers);
    // none when the application cannot be identified.
    std::optional<QString> bundleIdentifier;
    // The file that describes the installed application (its desktop entry); none when unknown.
    std::optional<QString> bundleURL;
};

// An application installed on the desktop, as a user would pick it from a list.
struct InstalledApplication {
    // The name the workspace gives the running application (RunningApplication::localizedName),
    // so that a name picked here matches the frontmost application.
    QString name;
    // The file that describes it (its desktop entry), for iconForFile().
    QString bundleURL;

    bool operator==(const InstalledApplication&) const = default;
};

class Workspace {
public:
    virtual ~Workspace() = default;

    // The application that owns the window with the keyboard focus.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // The running application of a process, found through its windows.
    virtual std::optional<RunningApplication> runningApplication(qint64 processIdentifier) = 0;
    // The application whose menus the menu bar shows. A Linux desktop has no global menu bar:
    // each application's menus are in its own windows, so it is the frontmost application.
    virtual std::optional<RunningApplication> menuBarOwningApplication() { return frontmostApplication(); }
    // The running applications with the given identifier; none known by default.
    virtual std::vector<RunningApplication> runningApplications(const QString& bundleIdentifier) {
        (void)bundleIdentifier;
        return {};
    }
    // The applications a user can start, in no particular order; none known by default.
    virtual std::vector<InstalledApplication> installedApplications() { return {}; }
    // The icon of the application described by the given file (a desktop entry); null when none.
    virtual QIcon iconForFile(const QString& path) = 0;
};
