/*
 * Checks the queries on finished UI trees: relevant elements, text search, sections and hit
 * testing, for single trees and for a UITrees set. Trees are built by hand from short element
 * descriptions with frames, so no accessibility service is involved. Most tests reduce the result
 * to a list of labels and compare it in order. That order matters, because later siblings are
 * walked before earlier ones.
 */
#include "Context/UITree.h"
#include "Context/UITrees.h"
#include "support/UITreeBuilder.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

using ElementPtr = std::shared_ptr<UIElement>;

// The label is the title, else the value, else the role. An expected "AXButton" or "AXGroup"
// therefore stands for an element with neither title nor value.
QStringList labels(const std::vector<ElementPtr>& elements) {
    QStringList list;
    for (const auto& element : elements) {
        list.append(element->title.value_or(element->value.value_or(element->role())));
    }
    return list;
}

// The root must be declared before the tree, since members are initialised in declaration order
// and the tree is made from the root.
struct Window {
    ElementPtr root = makeElement({"AXWindow", {0, 0, 400, 300}, "window"});
    std::shared_ptr<UITree> tree = UITree::make(root);
};

// Both sides have to exceed one point: 300 by 200 counts, while 300 by 1 is dropped despite its
// width.
TEST(UITreeRelevantTest, ALoneRootIsRelevantOnlyWhenLargerThanOnePoint) {
    auto big = UITree::make(makeElement({"AXButton", {0, 0, 300, 200}, "root"}));
    EXPECT_EQ(labels(big->relevantElements()), QStringList{"root"});
    auto flat = UITree::make(makeElement({"AXButton", {0, 0, 300, 1}, "root"}));
    EXPECT_TRUE(flat->relevantElements().empty());
}

// Button and label share the centre (60, 25), so the label only repeats the button and is left
// out. Passing true keeps such elements.
TEST(UITreeRelevantTest, ButtonKeepsItsLabelOverItsCentreOutOfTheResult) {
    Window w;
    auto button = addChild(*w.tree, *w.root, {"AXButton", {10, 10, 100, 30}, "Send"});
    addChild(*w.tree, *button, {"AXStaticText", {20, 15, 80, 20}, {}, "Send label"});
    EXPECT_EQ(labels(w.tree->relevantElements()), QStringList{"Send"});
    EXPECT_EQ(labels(w.tree->relevantElements(true)), (QStringList{"Send", "Send label"}));
}

// The first text ends at x = 52, short of the button's centre at x = 60, and is dropped all the
// same.
TEST(UITreeRelevantTest, ButtonWithTwoTextsDropsBoth) {
    Window w;
    auto button = addChild(*w.tree, *w.root, {"AXButton", {10, 10, 100, 30}, "Send"});
    addChild(*w.tree, *button, {"AXStaticText", {12, 12, 40, 20}, {}, "one"});
    addChild(*w.tree, *button, {"AXStaticText", {60, 12, 40, 20}, {}, "two"});
    EXPECT_EQ(labels(w.tree->relevantElements()), QStringList{"Send"});
}

// Each case gives a row title, the value of its single text, and the one label that should remain.
struct RowCase {
    const char* name;
    QString rowTitle;
    QString textValue;
    QStringList expected;
};

class UITreeRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(UITreeRowTest, RowAndItsOneText) {
    Window w;
    auto row = addChild(*w.tree, *w.root, {"AXRow", {0, 0, 400, 20}, GetParam().rowTitle});
    addChild(*w.tree, *row, {"AXStaticText", {5, 2, 100, 16}, {}, GetParam().textValue});
    EXPECT_EQ(labels(w.tree->relevantElements()), GetParam().expected);
}

// Where both strings are equal, the label cannot tell whether the row or its text survived. The
// last case shows that a text differing from the row title replaces the row.
INSTANTIATE_TEST_SUITE_P(Rules, UITreeRowTest,
                         ::testing::Values(RowCase{"LabelHoldsTheText", "Inbox", "Inbox", {"Inbox"}},
                                           RowCase{"SingleCharacterText", "X", "X", {"X"}},
                                           RowCase{"OtherText", "Inbox", "Drafts", {"Drafts"}}),
                         [](const auto& p) { return std::string(p.param.name); });

// "Row X" contains "X", yet the text is kept and the row goes. Comparing pointers proves which of
// the two was returned.
TEST(UITreeRelevantTest, SingleCharacterTextKeepsTheTextNotTheRow) {
    Window w;
    auto row = addChild(*w.tree, *w.root, {"AXRow", {0, 0, 400, 20}, "Row X"});
    auto text = addChild(*w.tree, *row, {"AXStaticText", {5, 2, 100, 16}, {}, "X"});
    const auto result = w.tree->relevantElements();
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result.front(), text);
}

// "Maria " and "Ros-si" both occur in "Maria Rossi, online" once spaces and hyphens are ignored,
// so the group stands for them. With an unrelated description the texts stay and the group is
// dropped.
TEST(UITreeRelevantTest, GroupDescribedByItsTextsReplacesThem) {
    for (const auto& [description, expected] : std::vector<std::pair<QString, QStringList>>{
             {"Maria Rossi, online", {"AXGroup"}}, {"Someone else", {"Ros-si", "Maria "}}}) {
        Window w;
        auto group = addChild(*w.tree, *w.root, {"AXGroup", {0, 0, 200, 40}, {}, {}, description});
        addChild(*w.tree, *group, {"AXStaticText", {0, 0, 100, 20}, {}, "Maria "});
        addChild(*w.tree, *group, {"AXStaticText", {100, 0, 100, 20}, {}, "Ros-si"});
        EXPECT_EQ(labels(w.tree->relevantElements()), expected) << description.toStdString();
    }
}

TEST(UITreeRelevantTest, TextsWithTheSameFrameAppearOnce) {
    Window w;
    auto first = addChild(*w.tree, *w.root, {"AXStaticText", {0, 0, 100, 20}, {}, "first"});
    addChild(*w.tree, *w.root, {"AXStaticText", {0, 0, 100, 20}, {}, "second"});
    EXPECT_EQ(labels(w.tree->relevantElements()), QStringList{"second"}) << "later siblings are walked first";
    EXPECT_EQ(labels(w.tree->relevantElements(true)), (QStringList{"second", "first"}));
}

// Both images cover the link's frame. The one that is the first child stays, and the one after the
// link is left out.
TEST(UITreeRelevantTest, ImageOverALinkInAWebAreaIsLeftOutUnlessFirst) {
    Window w;
    auto web = addChild(*w.tree, *w.root, {"AXWebArea", {0, 0, 400, 300}});
    addChild(*w.tree, *web, {"AXImage", {0, 0, 100, 100}, "first image", {}, {}, {}, true});
    addChild(*w.tree, *web, {"AXLink", {10, 10, 50, 20}, "link"});
    addChild(*w.tree, *web, {"AXImage", {0, 0, 100, 100}, "cover image", {}, {}, {}, true});
    EXPECT_EQ(labels(w.tree->relevantElements()), (QStringList{"link", "first image"}));
}

// The hidden group at (200, 200) lies inside the window but outside the 100 by 100 scroll area, so
// it is the scroll area that hides it and its button.
TEST(UITreeRelevantTest, InvisibleChildrenAndWhatIsBelowThemAreLeftOut) {
    Window w;
    auto scroll = addChild(*w.tree, *w.root, {"AXScrollArea", {0, 0, 100, 100}});
    auto hidden = addChild(*w.tree, *scroll, {"AXGroup", {200, 200, 50, 50}});
    addChild(*w.tree, *hidden, {"AXButton", {200, 200, 50, 50}, "hidden"});
    addChild(*w.tree, *scroll, {"AXButton", {10, 10, 50, 50}, "shown"});
    EXPECT_EQ(labels(w.tree->relevantElements()), QStringList{"shown"});
}

struct SearchCase {
    const char* name;
    QString query;
    QStringList expected;
};

class UITreeSearchTest : public ::testing::TestWithParam<SearchCase> {};

// The three elements can be found by different texts: role, title and custom attribute. The first
// has no title, so only its role can match.
TEST_P(UITreeSearchTest, FindsByNormalisedTexts) {
    Window w;
    addChild(*w.tree, *w.root, {"AXButton", {0, 0, 50, 20}});
    addChild(*w.tree, *w.root, {"AXTextField", {0, 40, 200, 20}, "E-mail address"});
    auto check = addChild(*w.tree, *w.root, {"AXCheckBox", {0, 80, 20, 20}, "Remember"});
    check->addCustomAttribute("App", "Fixture Notes");
    EXPECT_EQ(labels(w.tree->searchElements(GetParam().query)), GetParam().expected);
}

// Case, spaces and hyphens are ignored, so "EMAIL Address" finds "E-mail address". A query with
// nothing left after that acts like the star and returns the three controls, but not the window.
INSTANTIATE_TEST_SUITE_P(
    Queries, UITreeSearchTest,
    ::testing::Values(SearchCase{"CaseSpacesAndHyphens", "EMAIL Address", {"E-mail address"}},
                      SearchCase{"RoleWithoutPrefix", "button", {"AXButton"}},
                      SearchCase{"CustomAttribute", "fixturenotes", {"Remember"}},
                      SearchCase{"OnlySpacesAndHyphens", " - -", {"Remember", "E-mail address", "AXButton"}},
                      SearchCase{"Star", "*", {"Remember", "E-mail address", "AXButton"}},
                      SearchCase{"NoMatch", "zebra", {}}),
    [](const auto& p) { return std::string(p.param.name); });

// The landmark inside the scroll area is not listed, as the scroll area already covers it. The
// plain group is no section itself, but the landmark below it is found.
TEST(UITreeSectionsTest, RootThenScrollAreasWithoutWhatIsInside) {
    Window w;
    auto scroll = addChild(*w.tree, *w.root, {"AXScrollArea", {0, 0, 200, 200}, "scroll"});
    addChild(*w.tree, *scroll, {"AXGroup", {0, 0, 100, 100}, "nav", {}, {}, "AXLandmarkNavigation"});
    auto group = addChild(*w.tree, *w.root, {"AXGroup", {200, 0, 200, 200}});
    addChild(*w.tree, *group, {"AXGroup", {200, 0, 100, 100}, "aside", {}, {}, "AXLandmarkComplementary"});
    EXPECT_EQ(labels(w.tree->sections()), (QStringList{"window", "aside", "scroll"}));
}

TEST(UITreeElementAtTest, SmallestCandidateWinsAndMenuBarComesFirst) {
    if (QGuiApplication::screens().isEmpty()) {
        GTEST_SKIP() << "needs a screen";
    }
    const double screenHeight = QGuiApplication::screens().first()->geometry().height();
    // Hit testing takes points measured upwards from the bottom of the first screen, while frames
    // count down from the top. On a screen 1080 high, (20, 20) becomes (20, 1060).
    const auto flip = [&](double x, double y) { return QPointF(x, screenHeight - y); };

    Window w;
    auto outer = addChild(*w.tree, *w.root, {"AXButton", {0, 0, 200, 100}, "outer"});
    addChild(*w.tree, *outer, {"AXCheckBox", {10, 10, 50, 30}, "inner"});
    // The point lies in both controls, and the 50 by 30 check box wins over the 200 by 100 button
    // around it.
    auto answer = w.tree->element(flip(20, 20));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->title, QStringLiteral("inner"));
    EXPECT_EQ(w.tree->element(flip(390, 290)), nullptr) << "a window is no candidate";

    auto bar = makeElement({"AXMenuBar", {0, 0, 400, 24}});
    auto menubarTree = UITree::make(bar);
    addChild(*menubarTree, *bar, {"AXMenuBarItem", {0, 0, 300, 24}, "File"});
    // At the same point the menu bar item is 300 by 24, larger than the check box, and still wins.
    // The rule of the smallest frame therefore does not reach across these two trees.
    UITrees trees{w.tree, menubarTree, {}, nullptr};
    const auto [element, tree] = trees.element(flip(20, 20));
    ASSERT_TRUE(element);
    EXPECT_EQ(element->title, QStringLiteral("File"));
    EXPECT_EQ(tree, menubarTree);
    // Bounds are found for an element of the window tree too, not just for the tree that answered
    // the hit test.
    EXPECT_EQ(trees.bounds(*answer), QRectF(10, 10, 50, 30));
}

// A default set must answer queries with empty results. An element that belongs to none of its
// trees has no bounds, although it has a frame of its own.
TEST(UITreesTest, AnEmptySetHasNoTreesAndFindsNothing) {
    UITrees trees;
    EXPECT_TRUE(trees.allTrees().empty());
    EXPECT_TRUE(trees.searchElements("*").empty());
    EXPECT_FALSE(trees.element(QPointF(1, 1)).first);
    EXPECT_FALSE(trees.bounds(*makeElement({"AXButton", {0, 0, 10, 10}})));
}

} // namespace
