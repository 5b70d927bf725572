#pragma once

// The frontmost application as the rest of the system sees it: its name and, for a known web
// browser, the address it shows with that address's host.

#include <QString>
#include <optional>

struct WorkspaceApplication {
    QString name;                  // "" when the application reports none
    std::optional<QString> url;    // exactly as the browser gave it; none for other applications
    std::optional<QString> domain; // host of url, "" when it has none; none whenever url is none

    bool operator==(const WorkspaceApplication&) const = default;
};
