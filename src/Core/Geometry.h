#pragma once

// Small helpers on rectangles, points, screens, colours and check boxes. Accessibility reports
// frames with the origin at the top left of the primary screen; `flippedToScreenCoordinates`
// converts between that and a bottom-left origin (and back: it is its own inverse).

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

class QCheckBox;
class QScreen;

namespace Geometry {

// The centre, from the standardized (never negative) size.
QPointF center(const QRectF& rect);
// True when `rect` lies entirely within `other`.
bool isContained(const QRectF& rect, const QRectF& other);
// (x, H - y - height, width, height) with H the given primary-screen height.
QRectF flippedToScreenCoordinates(const QRectF& rect, qreal primaryScreenHeight);
// The same with the height of the first screen; the rectangle unchanged when there is none.
QRectF flippedToScreenCoordinates(const QRectF& rect);
// The upper corners in bottom-left-origin coordinates.
QPointF topLeft(const QRectF& rect);
QPointF topRight(const QRectF& rect);
// `point` moved by the displacement that takes `from` to `to`.
QPointF moved(const QPointF& point, const QPointF& from, const QPointF& to);
// The index of the frame sharing the largest area with `rect`; ties keep the earlier frame, and
// a rectangle touching none gives the first. None for an empty list.
std::optional<std::size_t> largestIntersection(const std::vector<QRectF>& frames, const QRectF& rect);
QScreen* screenWithLargestIntersection(const QRectF& rect);
// Red, green and blue in 0 to 255, alpha in 0 to 1.
QColor color(int red, int green, int blue, qreal alpha = 1.0);
QCheckBox* checkbox(const QString& title, Qt::CheckState state);

} // namespace Geometry

// Combines x, y, width and height in this order; 0.0 and -0.0 hash alike.
size_t qHash(const QRectF& rect, size_t seed = 0) noexcept;
