#pragma once

// The layout groups of the X server's XKB configuration: their names ("English (US)") in group
// order and the group in use. Read afresh on every call; the caller serialises its connection.

#include <QStringList>
#include <optional>

struct _XDisplay;
using Display = _XDisplay;

namespace XkbGroups {

// Empty when the names cannot be read.
QStringList names(Display* display);
// None when the state cannot be read.
std::optional<int> current(Display* display);

} // namespace XkbGroups
