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

// Where two overlapping windows (frames) stand apart in `area`, `gap` pixels from each other and
// centred together: side by side (`first` on the left, each at its own height) when the area is
// wide enough, else one above the other (`first` on top, each at its own left edge). The top
// left corners of both; none when they do not overlap, or the area has no room for both.
struct Corners {
    QPoint first;
    QPoint second;
    bool operator==(const Corners&) const = default;
};
std::optional<Corners> apart(const QRect& first, const QRect& second, const QRect& area, int gap);

} // namespace WindowPlacement
