#pragma once

// Rectangle arithmetic in the accessibility coordinates (origin at the top left of the main
// screen, y growing downwards); Core/Geometry converts them to screen coordinates. Any thread.

#include <QPointF>
#include <QRectF>

// (x + width × 0.5, y + height × 0.5).
QPointF rectCenter(const QRectF& rect);
// The common part of the two rectangles, or the zero rectangle when they do not overlap.
QRectF intersectRects(const QRectF& a, const QRectF& b);
// True when `rect` lies wholly inside `other`.
bool isContained(const QRectF& rect, const QRectF& other);
// Inside, or on the left or top edge; a point on the right or bottom edge is outside.
bool rectContainsPoint(const QRectF& rect, QPointF point);
