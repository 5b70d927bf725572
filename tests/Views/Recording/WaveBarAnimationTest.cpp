/*
 * Feeds bar looks to an animation with made-up times in milliseconds, so no test has to wait for a
 * real clock. Targets go in with the time they were set, and the shown bars and the animating flag
 * are then read for that moment or a later one. The tests fix the curve of a move, the changes
 * that skip it, and what happens when a target changes before the last move is over.
 */
#include "Views/Recording/WaveBarAnimation.h"

#include <gtest/gtest.h>

namespace {

constexpr WaveBar low{10, 0.4};
constexpr WaveBar high{40, 1.0};

// The curve eases in and out. At 1050 ms a quarter of the 200 ms is gone and 2 * 0.25 * 0.25 =
// 0.125 of the change is done: 10 + 30 * 0.125 = 13.75 and 0.4 + 0.6 * 0.125 = 0.475.
TEST(WaveBarAnimation, ABarEasesToItsNewLookWhenItsOpacityChanges) {
    struct Case {
        std::int64_t atMs;
        double height;
        double opacity;
    };
    // From low to high at 1000 ms.
    const Case cases[] = {
        {1000, 10, 0.4},      {1050, 13.75, 0.475}, {1100, 25, 0.7},
        {1150, 36.25, 0.925}, {1200, 40, 1.0},      {5000, 40, 1.0},
    };
    WaveBarAnimation animation;
    animation.setTargets({low}, 0);
    animation.setTargets({high}, 1000);
    for (const Case& c : cases) {
        const WaveBar bar = animation.shown(c.atMs).at(0);
        EXPECT_NEAR(bar.height, c.height, 1e-9) << c.atMs;
        EXPECT_NEAR(bar.opacity, c.opacity, 1e-9) << c.atMs;
        // The end is exclusive: at exactly 1200 ms the bar has landed and no longer counts as
        // animating.
        EXPECT_EQ(animation.isAnimating(c.atMs), c.atMs < 1200) << c.atMs;
    }
}

TEST(WaveBarAnimation, WhatDoesNotChangeTheOpacityShowsAtOnce) {
    WaveBarAnimation animation;
    animation.setTargets({{2, 0.3}, low}, 0);
    EXPECT_EQ(animation.shown(0), (std::vector<WaveBar>{{2, 0.3}, low})) << "new bars show their look";
    EXPECT_FALSE(animation.isAnimating(0));

    // The first bar grows from 2 to 4 but keeps opacity 0.3, and the third has no earlier look to
    // start from, so neither eases.
    animation.setTargets({{4, 0.3}, low, high}, 100);
    EXPECT_EQ(animation.shown(100), (std::vector<WaveBar>{{4, 0.3}, low, high}));
    EXPECT_FALSE(animation.isAnimating(100));

    animation.setTargets({}, 200);
    EXPECT_TRUE(animation.shown(200).empty()) << "no samples, no bars";
}

TEST(WaveBarAnimation, ANewTargetInTheMiddleOfAMoveStartsWhereTheBarIs) {
    WaveBarAnimation animation;
    animation.setTargets({low}, 0);
    animation.setTargets({high}, 1000);
    const WaveBar halfway = animation.shown(1100).at(0);
    animation.setTargets({low}, 1100);
    EXPECT_NEAR(animation.shown(1100).at(0).height, halfway.height, 1e-9) << "no jump";
    EXPECT_NEAR(animation.shown(1100).at(0).opacity, halfway.opacity, 1e-9);
    // The first move would have ended at 1200 ms, so still animating at 1250 ms shows that the
    // clock restarted at 1100 ms.
    EXPECT_TRUE(animation.isAnimating(1250)) << "the second move lasts its own 0.2 s";
    EXPECT_EQ(animation.shown(1300).at(0), low);
    EXPECT_FALSE(animation.isAnimating(1300));

    // Retargeted every frame of a 75 Hz clock, the bar still reaches where it goes.
    WaveBarAnimation following;
    following.setTargets({low}, 0);
    std::int64_t now = 0;
    // The last frame falls at 15 * 13 = 195 ms, where the target height is 25. A bar stuck at its
    // start would lag by 15, which the bound of 10 rules out.
    for (int frame = 1; frame <= 15; ++frame) {
        now = frame * 13;
        following.setTargets({{low.height + frame, low.opacity + frame / 100.0}}, now);
    }
    const WaveBar target{low.height + 15, low.opacity + 0.15};
    const double lag = target.height - following.shown(now).at(0).height;
    EXPECT_GT(lag, 0);
    EXPECT_LT(lag, 10) << "it follows a moving target about half a move behind, not stuck at the start";
    EXPECT_NEAR(following.shown(now + WaveBarAnimation::durationMs).at(0).height, target.height, 1e-9);

    // Painted far more often than the clock ticks, it still starts where it was and lands.
    WaveBarAnimation busy;
    busy.setTargets({low}, 0);
    for (std::int64_t at = 1000; at < 1050; ++at) {
        const WaveBar before = busy.shown(at).at(0);
        // Odd times aim high, so the last target, set at 1049 ms, is the high one.
        busy.setTargets({(at % 2) != 0 ? high : low}, at);
        EXPECT_NEAR(busy.shown(at).at(0).height, before.height, 0.5) << at;
    }
    EXPECT_EQ(busy.shown(1049 + WaveBarAnimation::durationMs).at(0), high);
}

} // namespace
