/*
 * Answers questions about running and installed applications by joining two sources: facts about X
 * windows and the desktop entries on disk. Both lookups of a running application end in
 * applicationOfWindow(), which turns a window's process id and class into a name, path and
 * identifier. The class keeps no state of its own between calls.
 */
#include "Platform/linux/X11Workspace.h"

#include "Platform/linux/DesktopEntries.h"

#include <QFileInfo>

RunningApplication X11Workspace::applicationOfWindow(const X11WindowFacts& window) {
    RunningApplication application;
    application.processIdentifier = window.pid;
    const auto entry = findDesktopEntry(window.instanceName, window.className);
    if (entry) {
        application.bundleURL = entry->path;
        if (!entry->name.isEmpty()) {
            application.localizedName = entry->name;
        }
    }
    // The class name stands in when no entry matched or the matching one has no name; without a
    // class name either, the name stays unset.
    if (!application.localizedName && !window.className.isEmpty()) {
        application.localizedName = window.className;
    }
    application.bundleIdentifier = applicationIdentifier(
        entry ? std::optional<QString>(entry->id) : std::nullopt, window.instanceName, window.className);
    return application;
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() {
    auto& windows = X11Windows::shared();
    const auto active = windows.facts(windows.activeWindow());
    if (!active) {
        return std::nullopt;
    }
    return applicationOfWindow(*active);
}

std::optional<RunningApplication> X11Workspace::runningApplication(qint64 processIdentifier) {
    auto& windows = X11Windows::shared();
    // The search runs from the bottom of the stack up, so of several windows with one process id
    // the lowest describes the application. Windows that vanished since the list was read are
    // skipped.
    for (unsigned long window : windows.stackingOrder()) {
        const auto facts = windows.facts(window);
        if (facts && facts->pid == processIdentifier) {
            return applicationOfWindow(*facts);
        }
    }
    return std::nullopt;
}

std::vector<InstalledApplication> X11Workspace::installedApplications() {
    std::vector<InstalledApplication> applications;
    for (const DesktopEntry& entry : installedDesktopEntries()) {
        applications.push_back({entry.name, entry.path});
    }
    return applications;
}

QIcon X11Workspace::iconForFile(const QString& path) {
    const QIcon fallback = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    const auto entry = readDesktopEntry(path);
    if (!entry || entry->icon.isEmpty()) {
        return fallback;
    }
    // An absolute path is loaded as a file; anything else is looked up as a theme icon name.
    if (QFileInfo(entry->icon).isAbsolute()) {
        const QIcon icon(entry->icon);
        return icon.isNull() ? fallback : icon;
    }
    return QIcon::fromTheme(entry->icon, fallback);
}
