/*
 * Builds small element trees by hand and checks how they grow, which elements they refuse, how
 * frames are clipped, and how a tree is listed and written as XML. A tree starts with UITree::make
 * over a root element, and further elements enter through add or the addChild helper, below a
 * parent the tree already holds. An added element keeps a weak link to its tree, which is why the
 * tests can ask the element itself for its clipped frame and visibility. The clipping rules run
 * from one table, where each case is a window with one container and one element inside it.
 */
#include "Context/UITree.h"

#include "support/UITreeBuilder.h"

#include <gtest/gtest.h>

namespace {

// An element without a title contributes its role, so the list has one entry per element and a
// comparison checks both order and count.
QStringList titles(const std::vector<std::shared_ptr<UIElement>>& elements) {
    QStringList list;
    for (const auto& element : elements) {
        list.append(element->title.value_or(element->role()));
    }
    return list;
}

TEST(TreeTest, GrowsOnlyBelowKnownParentsAndKeepsChildOrder) {
    auto root = makeElement({"AXWindow", {0, 0, 100, 100}, "root"});
    auto tree = UITree::make(root);
    EXPECT_EQ(tree->count(), 1);
    EXPECT_EQ(tree->parent(*root), nullptr);
    // A known element without children gives an empty list, while an element the tree does not
    // hold gives no list at all, as the check on the stray element below shows.
    ASSERT_TRUE(tree->children(*root));
    EXPECT_TRUE(tree->children(*root)->empty());

    auto a = makeElement({"AXButton", {0, 0, 10, 10}, "A"});
    auto b = makeElement({"AXButton", {0, 0, 10, 10}, "B"});
    EXPECT_TRUE(tree->add(a, *root));
    EXPECT_FALSE(tree->add(a, *root)) << "the same element twice";
    EXPECT_TRUE(tree->add(b, *root));
    EXPECT_EQ(titles(*tree->children(*root)), (QStringList{"A", "B"}));
    EXPECT_EQ(tree->parent(*b), root);

    auto stray = makeElement({"AXButton", {0, 0, 10, 10}, "stray"});
    EXPECT_FALSE(tree->add(makeElement({"AXButton", {}, "orphan"}), stray->id())) << "unknown parent";
    // This is a new object that carries the root's id, so the refusal shows that duplicates are
    // found by id and not by pointer.
    EXPECT_FALSE(tree->add(std::make_shared<UIElement>(nullptr, root->id(), "AXGroup"), a->id()))
        << "the root's id";
    // The root, A and B: none of the refused additions left anything behind.
    EXPECT_EQ(tree->count(), 3);
    EXPECT_FALSE(tree->children(stray->id()));
    EXPECT_EQ(tree->parent(stray->id()), nullptr);
    EXPECT_EQ(a->uiTree.lock(), tree);
}

TEST(UITreeTest, RefusesAPlatformElementItAlreadyHoldsUnderAnyParent) {
    // Both elements below share this platform reference but have ids of their own, so the refusals
    // can only come from comparing the reference.
    auto ref = std::make_shared<AXUIElementObject>();
    auto root = makeElement({"AXWindow", {0, 0, 100, 100}});
    auto tree = UITree::make(root);
    auto first = addChild(*tree, *root, {"AXGroup", {0, 0, 50, 50}, "first", {}, {}, {}, {}, {}, ref});
    ASSERT_TRUE(first);
    auto second = makeElement({"AXGroup", {0, 0, 50, 50}, "again", {}, {}, {}, {}, {}, ref});
    EXPECT_FALSE(tree->add(second, *first)) << "a cycle back to an element in the tree";
    EXPECT_FALSE(tree->add(second, *root)) << "the same element reached along a second path";
    EXPECT_EQ(tree->count(), 2);
    // A refused element must not be linked to the tree, or it would answer clipping questions for
    // a place it does not have.
    EXPECT_TRUE(second->uiTree.expired());
}

// The container is added below a 400 by 300 window and the element below the container. The
// expected rectangle and the expected visibility are separate fields because neither follows from
// the other: an empty group is visible with a zero rectangle, and a thin strip in a web area is
// hidden with a non-empty one.
struct ClipCase {
    const char* name;
    ElementSpec container;
    ElementSpec element;
    std::optional<QRectF> visibleRect;
    bool visible;
};

class UITreeClippingTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(UITreeClippingTest, VisibleRectangleAndVisibility) {
    const ClipCase& c = GetParam();
    auto root = makeElement({"AXWindow", {0, 0, 400, 300}});
    auto tree = UITree::make(root);
    auto container = addChild(*tree, *root, c.container);
    ASSERT_TRUE(container);
    auto element = addChild(*tree, *container, c.element);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->clippedFrame(), c.visibleRect);
    EXPECT_EQ(element->isVisible(), c.visible);
}

// In ButtonPartlyInside the button spans 90 to 110 and the scroll area ends at 100, which leaves
// 10 by 10 points at (90, 90). With no overlap the result is the zero rectangle at the origin. A
// plain group does not clip, so a button at 150 is still measured against the window, but the main
// landmark subrole makes a group clip. A popover reaching to 550 ignores both scroll area and
// window. The 50 by 2 strip is hidden in a web area and visible in a group, while a full-width
// line of height 1 stays visible even in the web area.
INSTANTIATE_TEST_SUITE_P(
    Rules, UITreeClippingTest,
    ::testing::Values(ClipCase{"ButtonOutsideItsScrollArea",
                               {"AXScrollArea", {0, 0, 100, 100}},
                               {"AXButton", {150, 150, 20, 20}},
                               QRectF(0, 0, 0, 0),
                               false},
                      ClipCase{"ButtonPartlyInside",
                               {"AXScrollArea", {0, 0, 100, 100}},
                               {"AXButton", {90, 90, 20, 20}},
                               QRectF(90, 90, 10, 10),
                               true},
                      ClipCase{"PlainGroupInheritsTheWindowRegion",
                               {"AXGroup", {0, 0, 100, 100}},
                               {"AXButton", {150, 150, 20, 20}},
                               QRectF(150, 150, 20, 20),
                               true},
                      ClipCase{"PopoverKeepsItsWholeFrame",
                               {"AXScrollArea", {0, 0, 100, 100}},
                               {"AXPopover", {50, 50, 500, 500}},
                               QRectF(50, 50, 500, 500),
                               true},
                      ClipCase{"MainLandmarkClips",
                               {"AXGroup", {0, 0, 100, 100}, {}, {}, {}, "AXLandmarkMain"},
                               {"AXButton", {150, 150, 20, 20}},
                               QRectF(0, 0, 0, 0),
                               false},
                      ClipCase{"EmptyGroupIsVisible",
                               {"AXScrollArea", {0, 0, 100, 100}},
                               {"AXGroup", {10, 10, 0, 0}},
                               QRectF(0, 0, 0, 0),
                               true},
                      ClipCase{"WebAreaFullWidthTopLine",
                               {"AXWebArea", {0, 0, 100, 100}},
                               {"AXGroup", {0, 0, 100, 1}},
                               QRectF(0, 0, 100, 1),
                               true},
                      ClipCase{"WebAreaNarrowTopStrip",
                               {"AXWebArea", {0, 0, 100, 100}},
                               {"AXGroup", {10, 0, 50, 2}},
                               QRectF(10, 0, 50, 2),
                               false},
                      ClipCase{"WebAreaOnePointColumnAtTheRight",
                               {"AXWebArea", {0, 0, 100, 100}},
                               {"AXGroup", {99, 20, 1, 30}},
                               QRectF(99, 20, 1, 30),
                               false},
                      ClipCase{"ThinStripOutsideAWebArea",
                               {"AXGroup", {0, 0, 100, 100}},
                               {"AXGroup", {10, 0, 50, 2}},
                               QRectF(10, 0, 50, 2),
                               true}),
    [](const ::testing::TestParamInfo<ClipCase>& p) { return std::string(p.param.name); });

TEST(UITreeTest, PopoverChildrenAreClippedByThePopoverNotTheWindow) {
    auto root = makeElement({"AXWindow", {0, 0, 100, 100}});
    auto tree = UITree::make(root);
    auto popover = addChild(*tree, *root, {"AXPopover", {80, 80, 100, 100}});
    auto button = addChild(*tree, *popover, {"AXButton", {150, 150, 20, 20}});
    ASSERT_TRUE(button);
    // The button spans 150 to 170, outside the window, which ends at 100, but inside the popover,
    // which spans 80 to 180. Its whole frame survives because the popover starts a new clipping
    // region for its descendants.
    EXPECT_EQ(button->clippedFrame(), QRectF(150, 150, 20, 20));
}

TEST(UITreeTest, DepthFirstListsChildrenLastToFirstAndXmlReversesThem) {
    auto root = makeElement({"AXWindow", {0, 0, 100, 100}, "root"});
    auto tree = UITree::make(root);
    auto a = addChild(*tree, *root, {"AXGroup", {0, 0, 10, 10}, "A"});
    addChild(*tree, *root, {"AXGroup", {0, 0, 10, 10}, "B"});
    addChild(*tree, *root, {"AXGroup", {0, 0, 10, 10}, "C"});
    addChild(*tree, *a, {"AXGroup", {0, 0, 10, 10}, "A1"});
    // A was added first and is therefore visited last among its siblings, and A1 follows it
    // directly because a subtree is finished before the walk moves on.
    EXPECT_EQ(titles(tree->allElements()), (QStringList{"root", "C", "B", "A", "A1"}));

    const XmlElement xml = tree->xmlDocument();
    ASSERT_EQ(xml.children.size(), 3u);
    // The XML nests the elements and lists siblings in the same last-to-first order, so index 0 is
    // the child that was added last.
    EXPECT_EQ(*xml.children[0].attribute("title"), "C");
    EXPECT_EQ(*xml.children[2].attribute("title"), "A");
    ASSERT_EQ(xml.children[2].children.size(), 1u);
    EXPECT_EQ(*xml.children[2].children[0].attribute("title"), "A1");
    EXPECT_TRUE(xml.toXmlString().contains("<element id="));
}

TEST(UITreeTest, XmlElementOfASnapshotOutsideAnyTree) {
    auto element = makeElement(
        {"AXButton", {1.5, 2, 30, 12}, "OK", {}, {}, {}, std::nullopt, QStringList{"AXPress", "AXShowMenu"}});
    // Without a tree there is no region to clip against, so the frame is absent rather than empty,
    // and the element counts as not visible.
    EXPECT_FALSE(element->clippedFrame());
    EXPECT_FALSE(element->isVisible());
    const XmlElement xml = element->xmlElement();
    EXPECT_EQ(xml.name, "element");
    QStringList names;
    for (const auto& [name, value] : xml.attributes) {
        names.append(name);
    }
    // Comparing the whole list fixes the order of the attributes as well as which ones are
    // written.
    EXPECT_EQ(names, (QStringList{"id", "role", "title", "enabled", "x", "y", "width", "height",
                                  "clippedFrame", "actions"}));
    EXPECT_EQ(*xml.attribute("enabled"), "false");
    // Whole numbers keep one decimal, so 2 is written as 2.0 next to 1.5.
    EXPECT_EQ(*xml.attribute("x"), "1.5");
    EXPECT_EQ(*xml.attribute("y"), "2.0");
    EXPECT_EQ(*xml.attribute("clippedFrame"), "nil");
    EXPECT_EQ(*xml.attribute("actions"), "AXPress,AXShowMenu");

    // As the root of a tree the same element now has a region, its own frame, and the attribute
    // changes from nil to the full rectangle.
    auto tree = UITree::make(element);
    EXPECT_EQ(*element->xmlElement().attribute("clippedFrame"), "x=1.5, y=2.0, width=30.0, height=12.0");
}

} // namespace
