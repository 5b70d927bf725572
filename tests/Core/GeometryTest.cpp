/*
 * Checks the rectangle arithmetic with numbers small enough to follow by hand, then the colour,
 * check box and hash helpers. The corner helpers count y upwards, while the flip converts between
 * that and a y that counts down from the top of the screen.
 */
#include "Core/Geometry.h"

#include <QCheckBox>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(Geometry, CentreContainmentAndCorners) {
    EXPECT_EQ(Geometry::center(QRectF(10, 20, 100, 50)), QPointF(60, 45));
    struct Case {
        QRectF inner;
        QRectF outer;
        bool contained;
    };
    // Edges count as inside, so a rectangle contains itself. One that sticks out on a single side,
    // such as x = -1, is not contained.
    const Case cases[] = {
        {{10, 10, 5, 5}, {0, 0, 20, 20}, true},
        {{15, 15, 10, 10}, {0, 0, 20, 20}, false},
        {{0, 0, 20, 20}, {0, 0, 20, 20}, true},
        {{-1, 0, 5, 5}, {0, 0, 20, 20}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Geometry::isContained(c.inner, c.outer), c.contained);
    }
    // The top edge is y + height, 20 + 50 = 70. QRectF's own topLeft() would give 20.
    EXPECT_EQ(Geometry::topLeft(QRectF(10, 20, 100, 50)), QPointF(10, 70));
    EXPECT_EQ(Geometry::topRight(QRectF(10, 20, 100, 50)), QPointF(110, 70));
    // The point moves by the way from the second to the third: (4 - 1, 3 - 1) = (3, 2), added to
    // (5, 5).
    EXPECT_EQ(Geometry::moved(QPointF(5, 5), QPointF(1, 1), QPointF(4, 3)), QPointF(8, 7));
}

TEST(Geometry, FlippingTwiceGivesTheRectangleBack) {
    // The new y is 900 - 0 - 50 = 850. Flipping again gives 900 - 850 - 50 = 0, so one function
    // serves both directions.
    const QRectF flipped = Geometry::flippedToScreenCoordinates(QRectF(0, 0, 100, 50), 900);
    EXPECT_EQ(flipped, QRectF(0, 850, 100, 50));
    EXPECT_EQ(Geometry::flippedToScreenCoordinates(flipped, 900), QRectF(0, 0, 100, 50));
}

TEST(Geometry, TheScreenWithTheLargestShareWinsAndTiesKeepTheFirst) {
    const std::vector<QRectF> screens{{0, 0, 100, 100}, {100, 0, 100, 100}};
    // The rectangle spans x from 70 to 170, so 30 of its width lie on the first screen and 70 on
    // the second.
    EXPECT_EQ(Geometry::largestIntersection(screens, QRectF(70, 0, 100, 10)), 1U) << "30 % against 70 %";
    EXPECT_EQ(Geometry::largestIntersection(screens, QRectF(50, 0, 100, 10)), 0U) << "half and half";
    EXPECT_EQ(Geometry::largestIntersection(screens, QRectF(500, 500, 10, 10)), 0U) << "touching none";
    EXPECT_EQ(Geometry::largestIntersection({}, QRectF(0, 0, 1, 1)), std::nullopt);
}

TEST(Geometry, ColoursCheckBoxesAndRectangleHashes) {
    const QColor orange = Geometry::color(255, 128, 0);
    EXPECT_FLOAT_EQ(orange.redF(), 1.0f);
    EXPECT_NEAR(orange.greenF(), 128.0 / 255.0, 1e-6);
    EXPECT_FLOAT_EQ(orange.blueF(), 0.0f);
    EXPECT_FLOAT_EQ(orange.alphaF(), 1.0f);

    const std::unique_ptr<QCheckBox> box(Geometry::checkbox(QStringLiteral("Mute"), Qt::Checked));
    EXPECT_EQ(box->text(), QStringLiteral("Mute"));
    EXPECT_EQ(box->checkState(), Qt::Checked);

    // -0.0 and 0.0 compare equal but differ in their bits. Equal rectangles must hash alike, or a
    // QSet could hold both.
    EXPECT_EQ(qHash(QRectF(-0.0, 0, 1, 1)), qHash(QRectF(0.0, 0, 1, 1)));
    QSet<QRectF> frames{QRectF(0, 0, 1, 1), QRectF(0, 0, 1, 1), QRectF(0, 0, 2, 1)};
    EXPECT_EQ(frames.size(), 2);
}

} // namespace
