/*
 * Checks the helpers that mix, sum, interleave, average and cut float samples, with inputs of
 * unequal length and with empty ones. Where lengths differ, the longest decides and the missing
 * samples count as zero.
 */
#include "Core/SampleUtilities.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Samples = std::vector<float>;

TEST(SampleUtilitiesTest, MixKeepsTheLongerLengthWithoutClipping) {
    struct Case {
        Samples first, second, expected;
    };
    // The sum 0.75 + 0.75 stays 1.5: values beyond 1 are passed on, so a limit has to be applied
    // elsewhere if one is needed.
    const Case cases[] = {
        {{1, 2, 3}, {10}, {11, 2, 3}},
        {{10}, {1, 2, 3}, {11, 2, 3}},
        {{}, {}, {}},
        {{}, {0.5f, -0.5f}, {0.5f, -0.5f}},
        {{0.75f, -0.75f}, {0.75f, -0.75f}, {1.5f, -1.5f}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mixSamples(c.first, c.second), c.expected);
    }
}

TEST(SampleUtilitiesTest, MixSlicesStartsAtEachSlice) {
    const Samples mic{0, 0, 1, 2, 3, 0};
    const Samples system{5, 10, 20};
    // The slices are {1, 2, 3} and {10, 20}, so the result is 1 + 10, 2 + 20 and 3 alone.
    const std::span<const float> micSlice = std::span(mic).subspan(2, 3);
    const std::span<const float> systemSlice = std::span(system).subspan(1);
    EXPECT_EQ(mixSampleSlices(micSlice, systemSlice), (Samples{11, 22, 3}));
}

TEST(SampleUtilitiesTest, SumTakesTheLongestOfAnyNumber) {
    const Samples a{1, 1}, b{2, 2, 2, 2}, c{4};
    // 1 + 2 + 4 = 7, then 1 + 2 = 3, then only b is left.
    EXPECT_EQ(sumSamples({a, b, c}), (Samples{7, 3, 2, 2}));
    EXPECT_EQ(sumSamples({}), Samples{});
}

TEST(SampleUtilitiesTest, InterleavePadsTheShorterWithZeros) {
    EXPECT_EQ(interleaveSamples(Samples{1, 2, 3}, Samples{9}), (Samples{1, 9, 2, 0, 3, 0}));
    EXPECT_EQ(interleaveSamples(Samples{}, Samples{7, 8}), (Samples{0, 7, 0, 8}));
    EXPECT_EQ(interleaveSamples(Samples{}, Samples{}), Samples{});
}

TEST(SampleUtilitiesTest, MeanOfEmptyIsNaN) {
    EXPECT_FLOAT_EQ(mean(Samples{1, 2, 3, 6}), 3.0f);
    EXPECT_TRUE(std::isnan(mean(Samples{})));
}

TEST(SampleUtilitiesTest, SafeSliceIncludesBothEndsOrGivesNothing) {
    const Samples samples{0, 1, 2, 3, 4};
    struct Case {
        long from, to;
        Samples expected;
    };
    // Both ends belong to the slice, so 1 to 3 gives three samples. A range that reaches outside
    // is not shortened: 0 to 5 gives nothing, although five samples exist.
    const Case cases[] = {
        {1, 3, {1, 2, 3}}, {0, 4, {0, 1, 2, 3, 4}},
        {2, 2, {2}},       {-1, 2, {}},
        {0, 5, {}},        {3, 2, {}},
        {4, 4, {4}},       {7, 9, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(safeSlice(samples, c.from, c.to), c.expected) << c.from << ".." << c.to;
    }
    EXPECT_EQ(safeSlice(Samples{}, 0, 0), Samples{});
}

} // namespace
