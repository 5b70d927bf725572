#pragma once

// Where a window may stand so that it neither covers nor hides behind another one: frames in
// screen coordinates, pure geometry. Callable from any thread.

#include <QPoint>
#include <QRect>
#include <optional>

namespace WindowPlacement {

// The top left corner for `window` (its frame) inside `area` that keeps it `gap` pixels clear of
// `obstacle`, with the shortest move: where it is when it does not overlap the obstacle, else
// below, above, right or left of it. None when it fits on no side of the obstacle.
std::optional<QPoint> clearOf(const QRect& window, const QRect& obstacle, const QRect& area, int gap);

} // namespace WindowPlacement
