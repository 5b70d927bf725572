/*
 * Computes centres, overlaps and containment from each rectangle's origin and size; isContained()
 * builds on intersectRects().
 */
#include "Context/FrameGeometry.h"

#include <algorithm>

QPointF rectCenter(const QRectF& rect) {
    return QPointF(rect.x() + rect.width() * 0.5, rect.y() + rect.height() * 0.5);
}

QRectF intersectRects(const QRectF& a, const QRectF& b) {
    const double left = std::max(a.x(), b.x());
    const double top = std::max(a.y(), b.y());
    const double right = std::min(a.x() + a.width(), b.x() + b.width());
    const double bottom = std::min(a.y() + a.height(), b.y() + b.height());
    // Rectangles that only touch do not overlap: one ending at x = 10 and one starting there give
    // the zero rectangle.
    if (right <= left || bottom <= top) {
        return QRectF(0, 0, 0, 0);
    }
    return QRectF(left, top, right - left, bottom - top);
}

bool isContained(const QRectF& rect, const QRectF& other) {
    // An empty rectangle at (5, 5) intersects to the zero rectangle, so it is not contained.
    return intersectRects(other, rect) == rect;
}

bool rectContainsPoint(const QRectF& rect, QPointF point) {
    return point.x() >= rect.x() && point.x() < rect.x() + rect.width() && point.y() >= rect.y() &&
           point.y() < rect.y() + rect.height();
}
