#pragma once

// The installed applications' desktop entries (XDG "applications" folders), and the identifier
// in reverse-domain form that context capture knows an application by. Any thread.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct DesktopEntry {
    QString id;   // file name without ".desktop", e.g. "chromium"
    QString path; // absolute path of the entry
    QString name; // Name, localized for the current locale when the entry has it
    QString icon; // Icon: a theme name or an absolute path
    QString startupWMClass;
    bool shownInMenus = true; // false for NoDisplay=true or Hidden=true
};

// The folders searched, most important first: $XDG_DATA_HOME/applications, then each of
// $XDG_DATA_DIRS.
QStringList desktopEntryFolders();

// The entry of the application whose window has the given WM_CLASS: the entry whose
// StartupWMClass equals the class or instance name, else the entry whose id equals one of them
// (letter case ignored).
std::optional<DesktopEntry> findDesktopEntry(const QString& instanceName, const QString& className);
std::optional<DesktopEntry> readDesktopEntry(const QString& path);

// The applications a menu shows: one entry per desktop file id (a file in a folder found first
// hides the files of the same id in later folders, also when it hides itself), without the
// entries that are hidden or have no name.
std::vector<DesktopEntry> installedDesktopEntries();

// The identifier of an application found by its desktop entry id or its window class: the
// well-known identifier of the browsers and applications context capture tells apart, else the
// desktop entry id, else the window class; none without either.
std::optional<QString> applicationIdentifier(const std::optional<QString>& desktopId,
                                             const QString& instanceName, const QString& className);
