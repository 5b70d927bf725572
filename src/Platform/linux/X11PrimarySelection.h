#pragma once

// The X11 PRIMARY selection (the text last selected with the mouse or the keyboard in any window)
// of one application: read only when the window that owns the selection belongs to that
// application's process, so that a selection left behind in another application never stands in
// for this one's. Over a connection of our own, apart from Qt's; any thread.
//
// None when there is no display, when no window or a window of another process owns the
// selection, or when the owner does not answer within `answerTimeout`. A selection handed over in
// pieces (the incremental transfer of very large selections) is not read.

#include <QString>
#include <chrono>
#include <optional>

namespace X11PrimarySelection {

inline constexpr std::chrono::milliseconds answerTimeout{1000};

std::optional<QString> textOwnedBy(qint64 processIdentifier);

} // namespace X11PrimarySelection
