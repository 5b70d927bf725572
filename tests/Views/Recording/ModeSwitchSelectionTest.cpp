/*
 * Checks which rows of the mode list are lit and which key is chosen, without any widget. The
 * tests build a selection from a list of keys, move it by navigation or pointer hover, and read
 * back the index, the submitted key or the lit rows. Keyboard and pointer light rows
 * independently, so lit() reports both together.
 */
#include "Views/Recording/ModeSwitchSelection.h"

#include <gtest/gtest.h>

namespace {

const QStringList three{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};

// Keeps the list's order, so one comparison shows which rows are lit and that no other is.
QStringList lit(const ModeSwitchSelection& selection) {
    QStringList keys;
    for (const QString& key : selection.keys()) {
        if (selection.isHighlighted(key)) {
            keys.append(key);
        }
    }
    return keys;
}

TEST(ModeSwitchSelection, UpAndDownWrapAroundTheList) {
    struct Step {
        bool down;
        int index;
    };
    ModeSwitchSelection selection(three);
    EXPECT_EQ(lit(selection), QStringList{QStringLiteral("a")}) << "the first row when shown";
    // One selection runs through the steps, so each index builds on the last: 0 up to 2, up to 1,
    // down to 2, down to 0, down to 1.
    const Step steps[] = {{false, 2}, {false, 1}, {true, 2}, {true, 0}, {true, 1}};
    for (const Step& step : steps) {
        step.down ? selection.navigateDown() : selection.navigateUp();
        EXPECT_EQ(selection.hoverIndex(), step.index);
        EXPECT_EQ(lit(selection), QStringList{three.at(step.index)});
    }
}

TEST(ModeSwitchSelection, ReturnChoosesTheHighlightedRow) {
    ModeSwitchSelection selection(three);
    EXPECT_EQ(selection.submitted(), QStringLiteral("a")) << "right after the switcher opens";
    selection.navigateUp();
    EXPECT_EQ(selection.submitted(), QStringLiteral("c"));
}

TEST(ModeSwitchSelection, AltDigitReachesTheFirstNineRowsOnly) {
    QStringList twelve;
    for (int i = 1; i <= 12; ++i) {
        twelve.append(QString::number(i));
    }
    struct Case {
        QStringList keys;
        int digit;
        std::optional<QString> key;
    };
    // Digits count from 1. With twelve rows 9 is found, but 10 is refused although a tenth row
    // exists.
    const Case cases[] = {
        {three, 1, QStringLiteral("a")}, {three, 2, QStringLiteral("b")}, {three, 3, QStringLiteral("c")},
        {three, 4, std::nullopt},        {three, 0, std::nullopt},        {twelve, 9, QStringLiteral("9")},
        {twelve, 10, std::nullopt},      {{}, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModeSwitchSelection(c.keys).forDigit(c.digit), c.key) << c.digit << " of " << c.keys.size();
    }
}

TEST(ModeSwitchSelection, ThePointerLightsRowsWithoutMovingTheKeyboardRow) {
    ModeSwitchSelection selection(three);
    selection.setRowHover(QStringLiteral("b"), true);
    EXPECT_EQ(lit(selection), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(selection.hoverIndex(), 0);
    selection.navigateDown();
    EXPECT_EQ(lit(selection), QStringList{QStringLiteral("b")}) << "a key clears the pointer's light";
    selection.setRowHover(QStringLiteral("c"), true);
    selection.setRowHover(QStringLiteral("c"), false);
    EXPECT_EQ(lit(selection), QStringList{QStringLiteral("b")});
}

TEST(ModeSwitchSelection, OutsideTheListNothingIsChosen) {
    ModeSwitchSelection empty;
    // Without rows the index still moves, to -1 and then 0, so an index of 0 does not mean that
    // there is a row to submit.
    empty.navigateUp();
    EXPECT_EQ(empty.hoverIndex(), -1);
    empty.navigateDown();
    EXPECT_EQ(empty.hoverIndex(), 0);
    EXPECT_FALSE(empty.submitted());
    EXPECT_TRUE(lit(empty).isEmpty());

    ModeSwitchSelection shrunk(three);
    // Up puts the index at 2, and the shorter list leaves it there until Down brings it to row 0.
    shrunk.navigateUp();
    shrunk.setKeys({QStringLiteral("a")});
    EXPECT_FALSE(shrunk.submitted()) << "the highlight lies past the shorter list";
    EXPECT_TRUE(lit(shrunk).isEmpty());
    shrunk.navigateDown();
    EXPECT_EQ(shrunk.submitted(), QStringLiteral("a"));
}

} // namespace
