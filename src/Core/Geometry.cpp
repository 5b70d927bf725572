/*
 * Computes positions, overlaps and conversions for rectangles and points, and builds colours and
 * check boxes. The functions keep no state; two of them ask Qt for the current screens and pass
 * the geometry on to a variant that takes plain values, so the arithmetic works without a display.
 */
#include "Core/Geometry.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QScreen>

namespace Geometry {

QPointF center(const QRectF& rect) {
    const QRectF normal = rect.normalized();
    return {rect.x() + normal.width() * 0.5, rect.y() + normal.height() * 0.5};
}

bool isContained(const QRectF& rect, const QRectF& other) {
    // An empty rectangle has no intersection in Qt; inside the other it still is contained.
    if (rect.isEmpty()) {
        return other.normalized().contains(rect.topLeft());
    }
    return other.intersected(rect) == rect;
}

QRectF flippedToScreenCoordinates(const QRectF& rect, qreal primaryScreenHeight) {
    // With a height of 1000, a rectangle at y 100 and 200 high lands at 1000 - 100 - 200 = 700;
    // applying it again gives 1000 - 700 - 200 = 100.
    return {rect.x(), primaryScreenHeight - rect.y() - rect.height(), rect.width(), rect.height()};
}

QRectF flippedToScreenCoordinates(const QRectF& rect) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        return rect;
    }
    return flippedToScreenCoordinates(rect, screens.first()->geometry().height());
}

QPointF topLeft(const QRectF& rect) {
    const QRectF normal = rect.normalized();
    // The y axis points up here, so the upper edge is y plus the height.
    return {rect.x(), rect.y() + normal.height()};
}

QPointF topRight(const QRectF& rect) {
    const QRectF normal = rect.normalized();
    return {rect.x() + normal.width(), rect.y() + normal.height()};
}

QPointF moved(const QPointF& point, const QPointF& from, const QPointF& to) {
    // Point (10, 10) with from (3, 4) and to (5, 9) becomes (12, 15).
    return {point.x() - (from.x() - to.x()), point.y() - (from.y() - to.y())};
}

std::optional<std::size_t> largestIntersection(const std::vector<QRectF>& frames, const QRectF& rect) {
    if (frames.empty()) {
        return std::nullopt;
    }
    const auto area = [&](const QRectF& frame) {
        const QRectF shared = frame.intersected(rect);
        // Rectangles that do not overlap intersect in a null rectangle, which is not valid and
        // counts as area 0.
        return shared.isValid() ? shared.width() * shared.height() : 0.0;
    };
    std::size_t best = 0;
    qreal bestArea = area(frames[0]);
    for (std::size_t index = 1; index < frames.size(); ++index) {
        // The strict comparison keeps the earlier frame on a tie: areas 0, 50, 50 give index 1.
        if (const qreal candidate = area(frames[index]); candidate > bestArea) {
            best = index;
            bestArea = candidate;
        }
    }
    return best;
}

QScreen* screenWithLargestIntersection(const QRectF& rect) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    std::vector<QRectF> frames;
    for (const QScreen* screen : screens) {
        frames.emplace_back(screen->geometry());
    }
    const auto index = largestIntersection(frames, rect);
    // The frames were added in screen order, so the index fits both lists.
    return index ? screens.at(static_cast<qsizetype>(*index)) : nullptr;
}

QColor color(int red, int green, int blue, qreal alpha) {
    // Dividing by 255.0 avoids integer division: 51 becomes 0.2, not 0.
    return QColor::fromRgbF(static_cast<float>(red / 255.0), static_cast<float>(green / 255.0),
                            static_cast<float>(blue / 255.0), static_cast<float>(alpha));
}

QCheckBox* checkbox(const QString& title, Qt::CheckState state) {
    // Created without a parent, so the caller has to give it one or delete it.
    auto* box = new QCheckBox(title);
    box->setCheckState(state);
    return box;
}

} // namespace Geometry

size_t qHash(const QRectF& rect, size_t seed) noexcept {
    // +0.0 turns -0.0 into 0.0, so equal rectangles hash alike.
    return qHashMulti(seed, rect.x() + 0.0, rect.y() + 0.0, rect.width() + 0.0, rect.height() + 0.0);
}
