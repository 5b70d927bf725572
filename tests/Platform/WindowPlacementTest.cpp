/*
 * Checks, from tables of rectangles, where windows go so that they do not cover each other.
 * clearOf moves one window away from an obstacle within a screen, while apart moves two
 * overlapping windows within an area, both with a gap of 12. A missing corner means that no place
 * fits; for apart it also means that nothing has to move.
 */
#include "Platform/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowPlacement, AWindowMovesTheShortestWayClearOfTheOneThatWouldCoverIt) {
    const QRect screen(0, 0, 1280, 800);
    // In the third row the obstacle ends at 160 + 200 = 360, so the window's top goes to 372.
    // Beside the tall obstacle, the right side at 440 + 400 + 12 = 852 and the left at 440 - 12 -
    // 300 = 128 are both 362 away, and the right one is expected.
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

TEST(WindowPlacement, TwoOverlappingWindowsStandSideBySideOrOneAboveTheOther) {
    const QRect wide(0, 24, 1280, 776);
    const QRect narrow(0, 0, 1024, 768);
    using Corners = WindowPlacement::Corners;
    // Side by side takes 600 + 12 + 566 = 1178, which leaves 102 of 1280: the pair starts at 51
    // and the second window at 663. A width of 1024 is too small, so they are stacked: 126 + 12 +
    // 540 = 678 leaves 90 of 768, hence the tops 45 and 183.
    const struct {
        const char* description;
        QRect area;
        QRect first;
        QRect second;
        std::optional<Corners> corners;
    } cases[] = {
        {"the recording window over the onboarding",
         wide,
         {340, 179, 600, 126},
         {357, 117, 566, 540},
         Corners{{51, 179}, {663, 117}}},
        {"on a narrow screen, the recording window above the onboarding",
         narrow,
         {212, 153, 600, 126},
         {229, 114, 566, 540},
         Corners{{212, 45}, {229, 183}}},
        {"apart already", wide, {0, 24, 300, 100}, {700, 24, 300, 100}, std::nullopt},
        {"no room either way", {0, 0, 800, 600}, {100, 100, 600, 126}, {117, 40, 566, 540}, std::nullopt},
    };
    for (const auto& [description, area, first, second, corners] : cases) {
        EXPECT_EQ(WindowPlacement::apart(first, second, area, 12), corners) << description;
    }
}

} // namespace
