#include "Platform/WindowPlacement.h"

#include <algorithm>
#include <array>

namespace WindowPlacement {

std::optional<QPoint> clearOf(const QRect& window, const QRect& obstacle, const QRect& area, int gap) {
    if (!obstacle.isValid() || !window.intersects(obstacle)) {
        return window.topLeft();
    }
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
        if (!best ||
            (corner - window.topLeft()).manhattanLength() < (*best - window.topLeft()).manhattanLength()) {
            best = corner;
        }
    }
    return best;
}

} // namespace WindowPlacement
