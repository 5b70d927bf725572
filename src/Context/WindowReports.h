#pragma once

// JSON reports of the on-screen windows and their owners, for diagnostics. Nothing in the
// application calls them. Synchronous, stateless, any thread.

#include <QString>
#include <QVariantMap>
#include <nlohmann/json.hpp>
#include <optional>

// The value as compact JSON text; none when it cannot be serialised.
std::optional<QString> jsonString(const nlohmann::ordered_json& value);
// Print the JSON text (or "null") and end the process with status 0.
[[noreturn]] void printJSONAndExit(const nlohmann::ordered_json& value);
[[noreturn]] void printNullAndExit();

// The report of one window dictionary of the window list, or none for a window that is skipped
// (transparent, smaller than 50 × 50, of no known application, of the Dock, or missing an entry).
std::optional<nlohmann::ordered_json> windowInformation(const QVariantMap& window, qint64 ownerPID);
// The reports of every on-screen window, in list order.
nlohmann::ordered_json allWindowsInformation();
// The report of the first on-screen window of the frontmost application.
std::optional<nlohmann::ordered_json> activeWindowInformation();

bool hasScreenRecordingPermission();
QString systemEventsWindowTitlesScript();
