#include "Platform/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowPlacement, AWindowMovesTheShortestWayClearOfTheOneThatWouldCoverIt) {
    const QRect screen(0, 0, 1280, 800);
    const struct {
        const char* description;
        QRect window;
        QRect obstacle;
        std::optional<QPoint> corner;
    } cases[] = {
        {"already clear", {100, 500, 300, 150}, {490, 160, 300, 120}, QPoint(100, 500)},
        {"no obstacle", {490, 325, 300, 150}, {}, QPoint(490, 325)},
        {"below the recording window", {490, 325, 300, 150}, {440, 160, 400, 200}, QPoint(490, 372)},
        {"above it when it sits low", {490, 500, 300, 150}, {440, 560, 400, 200}, QPoint(490, 398)},
        {"beside it when it is tall", {490, 325, 300, 150}, {440, 20, 400, 760}, QPoint(852, 325)},
        {"kept on the screen while moved below",
         {1100, 325, 300, 150},
         {440, 160, 800, 200},
         QPoint(980, 372)},
        {"nowhere: it covers the whole screen", {490, 325, 300, 150}, {0, 0, 1280, 800}, std::nullopt},
        {"nowhere: too big for any side", {0, 100, 1280, 600}, {300, 300, 600, 200}, std::nullopt},
    };
    for (const auto& [description, window, obstacle, corner] : cases) {
        EXPECT_EQ(WindowPlacement::clearOf(window, obstacle, screen, 12), corner) << description;
    }
}

} // namespace
