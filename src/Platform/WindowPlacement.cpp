/*
 * Computes window positions from rectangles alone and moves nothing itself. One function shifts a
 * single window off a fixed obstacle by trying its four sides; the other places two overlapping
 * windows as a centred pair. Both return nothing when the area lacks the room.
 */
#include "Platform/WindowPlacement.h"

#include <algorithm>
#include <array>

namespace WindowPlacement {

std::optional<QPoint> clearOf(const QRect& window, const QRect& obstacle, const QRect& area, int gap) {
    if (!obstacle.isValid() || !window.intersects(obstacle)) {
        return window.topLeft();
    }
    // Keeps a position within the area along one axis: a window 200 long at 900 in an area from 0
    // to 1000 moves to 800. The ends are passed as `right() + 1` and `bottom() + 1` because
    // QRect's own are the last pixel inside.
    const auto along = [](int position, int length, int start, int end) {
        return std::max(start, std::min(position, end - length));
    };
    const int x = along(window.x(), window.width(), area.left(), area.right() + 1);
    const int y = along(window.y(), window.height(), area.top(), area.bottom() + 1);
    const std::array<QPoint, 4> sides = {
        QPoint(x, obstacle.bottom() + 1 + gap),
        QPoint(x, obstacle.top() - gap - window.height()),
        QPoint(obstacle.right() + 1 + gap, y),
        QPoint(obstacle.left() - gap - window.width(), y),
    };
    std::optional<QPoint> best;
    for (const QPoint& corner : sides) {
        const QRect placed(corner, window.size());
        if (!area.contains(placed) || placed.intersects(obstacle)) {
            continue;
        }
        // The strict comparison lets the earlier side win a tie, in the order below, above, right,
        // left.
        if (!best ||
            (corner - window.topLeft()).manhattanLength() < (*best - window.topLeft()).manhattanLength()) {
            best = corner;
        }
    }
    return best;
}

std::optional<Corners> apart(const QRect& first, const QRect& second, const QRect& area, int gap) {
    if (!first.intersects(second)) {
        return std::nullopt;
    }
    if (const int width = first.width() + gap + second.width(); width <= area.width()) {
        // Widths 300 and 400 with a gap of 20 need 720; in an area 1000 wide starting at 0, the
        // first window goes to x 140 and the second to 460.
        const int left = area.left() + (area.width() - width) / 2;
        return Corners{QPoint(left, first.y()), QPoint(left + first.width() + gap, second.y())};
    }
    if (const int height = first.height() + gap + second.height(); height <= area.height()) {
        const int top = area.top() + (area.height() - height) / 2;
        return Corners{QPoint(first.x(), top), QPoint(second.x(), top + first.height() + gap)};
    }
    return std::nullopt;
}

} // namespace WindowPlacement
