/*
 * Checks how BuildUITree turns accessibility elements into a UITree for windows, menu bars, menu
 * bar extras and the Dock. The fixture installs fake services and a window element; a test then
 * attaches children, attributes and prepared answers, runs a builder and compares the names of the
 * kept elements in visiting order. That order is depth first and normally takes siblings last to
 * first, so expected lists often look reversed. Several tests also inspect the requests recorded
 * by the fake backend, since the number and order of reads matter as much as the tree.
 */
#include "Context/BuildUITree.h"

#include "Context/ContextServices.h"
#include "support/FakeAxBackend.h"
#include "support/FakeAxTree.h"
#include "support/FakeWindowList.h"
#include "support/FakeWorkspace.h"

#include <gtest/gtest.h>

namespace {

using ElementPtr = std::shared_ptr<UIElement>;

class BuildUITreeTest : public ::testing::Test {
protected:
    // The order matters: FakeAxTree works on the backend, and the window is made through it. The
    // application element is registered under the same process identifier as app, so that it can
    // be found from there.
    void SetUp() override {
        backend = std::make_shared<FakeAxBackend>();
        workspace = std::make_shared<FakeWorkspace>();
        windowList = std::make_shared<FakeWindowList>();
        setContextServices({workspace, backend, windowList, nullptr});
        ui = std::make_unique<FakeAxTree>(*backend);
        windowRef = ui->element("window", "AXWindow", {0, 0, 400, 300});
        app.processIdentifier = 4242;
        app.bundleIdentifier = QStringLiteral("org.example.Editor");
        appElement = backend->addElement("app");
        backend->applications[4242] = appElement;
    }
    void TearDown() override { setContextServices({}); }

    // Makes a new builder for each call, so limits, url and elements already seen do not carry
    // over between two walks in one test. The flags choose whether texts are read and whether a
    // browser's web area is searched instead of walked.
    std::shared_ptr<UITree> walk(bool texts = true, bool query = false) {
        BuildUITree builder(texts, query);
        return builder.buildWindowTree(windowRef, app);
    }
    // The tree must not be null, and its elements must come from the fake backend, because the
    // cast is unchecked.
    static QStringList names(const std::shared_ptr<UITree>& tree) {
        QStringList list;
        for (const auto& element : tree->allElements()) {
            list.append(static_cast<const FakeAxElement&>(*element->ref()).name);
        }
        return list;
    }

    std::shared_ptr<FakeAxBackend> backend;
    std::shared_ptr<FakeWorkspace> workspace;
    std::shared_ptr<FakeWindowList> windowList;
    std::unique_ptr<FakeAxTree> ui;
    AXUIElement windowRef;
    AXUIElement appElement;
    RunningApplication app;
};

// The window's children are group and scroll, and the last is taken first, so scroll and what lies
// below it precede group. The element named hidden stays in the tree, but its title is not read
// and its button is not reached.
TEST_F(BuildUITreeTest, WalksDepthFirstReadingTextsOfVisibleElementsOnly) {
    auto group = ui->element("group", "AXGroup", {0, 0, 200, 200});
    auto field = ui->element("field", "AXTextField", {10, 10, 100, 20});
    ui->setText(field, "AXValue", "Maria Rossi");
    auto scroll = ui->element("scroll", "AXScrollArea", {200, 0, 100, 100});
    // Lies outside both the scroll area, which ends at x 300 and y 100, and the 400 by 300 window.
    auto hidden = ui->element("hidden", "AXGroup", {500, 500, 10, 10});
    ui->setText(hidden, "AXTitle", "never read");
    auto belowHidden = ui->element("belowHidden", "AXButton", {500, 500, 5, 5});
    ui->setChildren(windowRef, {group, scroll});
    ui->setChildren(group, {field});
    ui->setChildren(scroll, {hidden});
    ui->setChildren(hidden, {belowHidden});

    const auto tree = walk();
    ASSERT_TRUE(tree);
    EXPECT_EQ(names(tree), (QStringList{"window", "scroll", "hidden", "group", "field"}));
    const auto fieldElement = tree->allElements().back();
    EXPECT_EQ(fieldElement->value, QStringLiteral("Maria Rossi"));
    const auto hiddenElement = tree->allElements()[2];
    EXPECT_FALSE(hiddenElement->title) << "an invisible element stays a leaf without texts";

    // Without texts the same field is still last in the tree, but its value was not read.
    const auto light = walk(false);
    EXPECT_FALSE(light->allElements().back()->value);
}

TEST_F(BuildUITreeTest, AnElementReachedTwiceIsKeptOnceAndTheWalkEnds) {
    auto group = ui->element("group", "AXGroup", {0, 0, 200, 200});
    auto button = ui->element("button", "AXButton", {10, 10, 50, 20});
    ui->setChildren(windowRef, {group, button});
    // The expected list has the button after the group, unlike plain siblings, which come out last
    // to first. Without a check for elements already seen, the link back to the window would keep
    // the walk going round.
    ui->setChildren(group, {button, windowRef}); // a second path and a cycle back to the window
    const auto tree = walk();
    EXPECT_EQ(names(tree), (QStringList{"window", "group", "button"}));
}

TEST_F(BuildUITreeTest, ImagesAreNeverDescended) {
    auto image = ui->element("image", "AXImage", {0, 0, 50, 50});
    // Lies within the image's frame, so its absence from the tree is due to the image's role and
    // not to visibility.
    auto inside = ui->element("inside", "AXButton", {0, 0, 10, 10});
    ui->setChildren(windowRef, {image});
    ui->setChildren(image, {inside});
    EXPECT_EQ(names(walk()), (QStringList{"window", "image"}));
}

// One way for an element to answer requests for its children, together with the attributes the
// walk should try and the number of children it should end up with.
struct ChildrenCase {
    // Also becomes the test's name in GoogleTest, so it must be unique and hold no spaces or
    // punctuation.
    const char* name;
    QString role;
    // With an error other than success the rows are ignored and the attribute answers with that
    // error. An attribute with no entry at all is unsupported.
    struct Answer {
        QString attribute;
        int rows = 0;
        AXError error = kAXErrorSuccess;
    };
    std::vector<Answer> answers;
    QStringList triedAttributes;
    int children;
};

// BuildUITreeTest already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class BuildUITreeChildrenTest : public BuildUITreeTest, public ::testing::WithParamInterface<ChildrenCase> {};

TEST_P(BuildUITreeChildrenTest, TriesTheChildAttributesInOrder) {
    const ChildrenCase& c = GetParam();
    auto table = ui->element("table", c.role, {0, 0, 400, 300});
    ui->setChildren(windowRef, {table}, "AXChildrenInNavigationOrder"); // one request for the window
    // Runs on across the answers to keep names unique: in VisibleRowsFirst the visible rows are
    // row0 to row2 and the plain children row3 to row7.
    int made = 0;
    for (const auto& [attribute, count, error] : c.answers) {
        if (error != kAXErrorSuccess) {
            backend->setError(table, attribute, error);
            continue;
        }
        std::vector<AXUIElement> rows;
        for (int i = 0; i < count; ++i) {
            rows.push_back(ui->element(QStringLiteral("row%1").arg(made++), "AXRow", {0, 0, 400, 0.25}));
        }
        ui->setChildren(table, rows, attribute);
    }
    backend->sliceRequests.clear();
    const auto tree = walk(false);
    QStringList tried;
    for (const auto& slice : backend->sliceRequests) {
        tried.append(slice.attribute);
        // The limit is part of the request itself, which is why 1200 visible rows give 1000
        // children.
        EXPECT_EQ(slice.maxValues, 1000);
    }
    // The window's own children read comes first.
    tried.removeFirst();
    // Only the start of the list is compared; requests made after the expected ones are left open.
    // If the walk tried too few attributes, mid returns a shorter list and the comparison fails.
    EXPECT_EQ(tried.mid(0, c.triedAttributes.size()), c.triedAttributes);
    // The 2 stands for the window and the table, so the outline with 1200 rows must give 1002
    // elements.
    EXPECT_EQ(tree->count(), 2 + c.children);
}

// Tables and outlines start with AXVisibleRows, the group with AXChildrenInNavigationOrder. An
// unsupported attribute leads on to the next one, but an empty list or kAXErrorCannotComplete ends
// the search: in both of those cases AXChildren would offer four children, and none may be taken.
INSTANTIATE_TEST_SUITE_P(
    Fallbacks, BuildUITreeChildrenTest,
    ::testing::Values(
        ChildrenCase{
            "VisibleRowsFirst", "AXTable", {{"AXVisibleRows", 3}, {"AXChildren", 5}}, {"AXVisibleRows"}, 3},
        ChildrenCase{"AtMostAThousandRows", "AXOutline", {{"AXVisibleRows", 1200}}, {"AXVisibleRows"}, 1000},
        ChildrenCase{"UnsupportedFallsBack",
                     "AXTable",
                     {{"AXChildren", 2}},
                     {"AXVisibleRows", "AXChildrenInNavigationOrder", "AXChildren"},
                     2},
        ChildrenCase{"EmptyListEndsTheSearch",
                     "AXTable",
                     {{"AXVisibleRows", 0}, {"AXChildren", 4}},
                     {"AXVisibleRows"},
                     0},
        ChildrenCase{"CannotCompleteEndsTheSearch",
                     "AXGroup",
                     {{"AXChildrenInNavigationOrder", 0, kAXErrorCannotComplete}, {"AXChildren", 4}},
                     {"AXChildrenInNavigationOrder"},
                     0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(BuildUITreeTest, AListWithSomethingOtherThanElementsGivesNoChildren) {
    auto group = ui->element("group", "AXGroup", {0, 0, 100, 100});
    ui->setChildren(windowRef, {group});
    AXArray mixed;
    mixed.emplace_back(ui->element("child", "AXButton", {0, 0, 10, 10}));
    // One string among the elements makes the whole list unusable; the valid button before it is
    // not kept either.
    mixed.emplace_back(QStringLiteral("text"));
    backend->set(group, "AXChildren", std::move(mixed));
    EXPECT_EQ(names(walk()), (QStringList{"window", "group"}));
}

// The web area offers two different sets: walked as its ordinary child and link as the answer to a
// search. With querying on, link takes the place of walked and its own child is not visited; with
// it off, the ordinary child is walked.
TEST_F(BuildUITreeTest, BelowABrowsersWebAreaTheQueryResultsAreLeaves) {
    app.bundleIdentifier = QStringLiteral("org.chromium.Chromium");
    auto web = ui->element("web", "AXWebArea", {0, 0, 400, 300});
    auto walked = ui->element("walked", "AXGroup", {0, 0, 10, 10});
    auto link = ui->element("link", "AXLink", {0, 0, 50, 10});
    auto belowLink = ui->element("belowLink", "AXStaticText", {0, 0, 50, 10});
    ui->setChildren(windowRef, {web});
    ui->setChildren(web, {walked});
    ui->setChildren(link, {belowLink});
    AXArray found;
    found.emplace_back(link);
    backend->element(web).parameterizedAnswers["AXUIElementsForSearchPredicate"] = {kAXErrorSuccess, found};
    EXPECT_EQ(names(walk(true, true)), (QStringList{"window", "web", "link"}));
    ASSERT_FALSE(backend->parameters.empty());
    // The last parameter sent is the search itself, passed as a dictionary.
    const auto* parameter = std::get_if<AXDictionary>(&backend->parameters.back().value);
    ASSERT_TRUE(parameter);
    QStringList keys;
    for (const auto& [key, value] : *parameter) {
        keys.append(key);
    }
    // Keys are compared in iteration order, and that order is not alphabetical, so an AXDictionary
    // that sorted its keys would fail here.
    EXPECT_EQ(keys, (QStringList{"AXDirection", "AXImmediateDescendantsOnly", "AXResultsLimit",
                                 "AXVisibleOnly", "AXSearchKey"}));
    EXPECT_EQ(names(walk(true, false)), (QStringList{"window", "web", "walked"}));
}

TEST_F(BuildUITreeTest, SafariAddressFieldSetsTheUrlAndTheCodeEditorPageIsWalked) {
    app.bundleIdentifier = QStringLiteral("com.apple.Safari");
    auto address = ui->element("address", "AXTextField", {0, 0, 400, 20});
    backend->set(address, "AXIdentifier", QStringLiteral("WEB_BROWSER_ADDRESS_AND_SEARCH_FIELD"));
    ui->setText(address, "AXValue", "https://www.github.dev/project");
    auto web = ui->element("web", "AXWebArea", {0, 30, 400, 270});
    auto walked = ui->element("walked", "AXGroup", {0, 40, 10, 10});
    ui->setChildren(windowRef, {address, web});
    ui->setChildren(web, {walked});
    // Querying is on, yet the expected tree holds the ordinary child of this page.
    BuildUITree builder(true, true);
    const auto tree = builder.buildWindowTree(windowRef, app);
    EXPECT_EQ(builder.url, QUrl("https://www.github.dev/project"));
    EXPECT_EQ(names(tree), (QStringList{"window", "web", "walked", "address"}));

    ui->setText(address, "AXValue", "not an address at all");
    // The third argument is a starting url. Giving one makes it visible that a bad value leaves it
    // alone and does not clear it.
    BuildUITree other(true, true, QUrl("https://example.org/"));
    other.buildWindowTree(windowRef, app);
    EXPECT_EQ(other.url, QUrl("https://example.org/")) << "a value that does not parse leaves the url";
}

// The window lists no children here. Its content is found from the element at a position, and the
// close button through an attribute of its own; with nothing at that position the button is all
// that remains.
TEST_F(BuildUITreeTest, NotionWindowWithNothingUnderItsCentreHasItsButtonsOnly) {
    app.bundleIdentifier = QStringLiteral("notion.id");
    auto close = ui->element("close", "AXButton", {5, 5, 12, 12});
    backend->set(windowRef, "AXCloseButton", close);
    auto tree = walk();
    EXPECT_EQ(names(tree), (QStringList{"window", "close"}));

    auto web = ui->element("web", "AXWebArea", {0, 30, 400, 270});
    // Covers the window's centre at (200, 150). The window does not list the web area, so it is
    // reached from this text through AXParent.
    auto text = ui->element("text", "AXStaticText", {100, 100, 200, 100});
    backend->set(text, "AXParent", web);
    backend->element(appElement).elementAtPosition = text;
    auto field = ui->element("field", "AXTextField", {10, 40, 100, 20});
    AXArray found;
    found.emplace_back(field);
    backend->element(web).parameterizedAnswers["AXUIElementsForSearchPredicate"] = {kAXErrorSuccess, found};
    // The field can come only from the search answer, although walk() leaves querying off: for
    // this application the search is used regardless of the flag.
    EXPECT_EQ(names(walk()), (QStringList{"window", "web", "field", "close"}));
}

TEST_F(BuildUITreeTest, AWalkStopsAtItsElementLimitAndKeepsThePartialTree) {
    std::vector<AXUIElement> buttons;
    for (int i = 0; i < 50; ++i) {
        buttons.push_back(ui->element(QStringLiteral("b%1").arg(i), "AXButton", {0, 0, 10, 10}));
    }
    ui->setChildren(windowRef, buttons);
    BuildUITree builder(false, false);
    builder.maxElements = 10;
    const auto tree = builder.buildWindowTree(windowRef, app);
    EXPECT_EQ(tree->count(), 10);
    EXPECT_TRUE(builder.wasTruncated());
    // Ten elements are the window and its first nine buttons, b0 to b8. The cut applies to the
    // child list before siblings are taken last to first, so b8 follows the window and not b49.
    EXPECT_EQ(names(tree).mid(0, 2), (QStringList{"window", "b8"}));
}

TEST_F(BuildUITreeTest, MenuBarWithItsVisibleItemsOneLevelOnly) {
    auto bar = ui->element("bar", "AXMenuBar", {0, 0, 1280, 24});
    auto file = ui->element("file", "AXMenuBarItem", {10, 0, 40, 24});
    auto menu = ui->element("menu", "AXMenu", {10, 24, 100, 200});
    // The bar's items are offered as AXVisibleChildren. The menu below the item is a child in the
    // usual way, and the expected tree shows that it is not followed.
    ui->setChildren(bar, {file}, "AXVisibleChildren");
    ui->setChildren(file, {menu});
    BuildUITree builder(false, false);
    EXPECT_FALSE(builder.buildMenuBarTree(appElement)) << "no menu bar, as on a Linux desktop";
    backend->set(appElement, "AXMenuBar", bar);
    const auto tree = builder.buildMenuBarTree(appElement);
    ASSERT_TRUE(tree);
    EXPECT_EQ(names(tree), (QStringList{"bar", "file"}));
}

// Builds one window list entry in the form the builder reads, with the bounds as a nested map. An
// empty name leaves its key out, so the entry has no name instead of an empty one.
QVariantMap windowInfo(qint32 pid, const QRectF& frame, const QString& owner, const QString& name = {}) {
    QVariantMap info;
    info[WindowInfoKey::bounds] =
        QVariantMap{{"X", frame.x()}, {"Y", frame.y()}, {"Width", frame.width()}, {"Height", frame.height()}};
    info[WindowInfoKey::layer] = 25;
    info[WindowInfoKey::ownerPID] = pid;
    info[WindowInfoKey::ownerName] = owner;
    if (!name.isEmpty()) {
        info[WindowInfoKey::name] = name;
    }
    return info;
}

TEST_F(BuildUITreeTest, MenuBarExtrasOrderedByTheirLeftEdges) {
    const QRectF barFrame(0, 0, 1280, 24);
    // Has no element behind it, just a role and a frame; the frame is what tells which windows lie
    // in the bar.
    auto menuBar = std::make_shared<UIElement>(nullptr, std::nullopt, "AXMenuBar", std::nullopt,
                                               barFrame.topLeft(), barFrame.size());
    // Registers all that is needed to find one extra: the running application, its element, an
    // extras bar with a single item, and that item as the answer to a lookup by position.
    const auto extraApp = [&](qint64 pid, const QString& name, const QRectF& frame) {
        RunningApplication application;
        application.processIdentifier = pid;
        application.localizedName = name;
        workspace->applications[pid] = application;
        auto element = backend->addElement(name);
        backend->applications[pid] = element;
        auto extrasBar = ui->element(name + " extras", "AXMenuBar", barFrame);
        backend->set(element, "AXExtrasMenuBar", extrasBar);
        auto extra = ui->element(name + " extra", "AXMenuBarItem", frame);
        ui->setChildren(extrasBar, {extra});
        backend->element(element).elementAtPosition = extra;
        return extra;
    };
    extraApp(11, "Clock", {1200, 2, 60, 20});
    extraApp(12, "Battery", {1100, 0, 40, 24});
    // Clock comes before Battery on purpose, so list order differs from left to right order.
    // Process 13 has a window in the bar but no application, which must be reported; the window of
    // 14 starts at y 100, below the 24 high bar, and its owner must not appear in the output.
    windowList->windows = QList<QVariantMap>{
        windowInfo(11, {1200, 0, 60, 24}, "Clock"), windowInfo(12, {1100, 0, 40, 24}, "Battery"),
        windowInfo(13, {900, 0, 40, 24}, "Gone"), windowInfo(14, {0, 100, 40, 24}, "Elsewhere")};
    testing::internal::CaptureStdout();
    BuildUITree builder(true, false);
    const auto trees = builder.buildMenuBarExtraTrees(*menuBar);
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_EQ(trees.size(), 2u);
    // Battery starts at x 1100 and Clock at 1200, so Battery comes first although it was listed
    // second.
    EXPECT_EQ(trees[0]->root()->customAttributes,
              (std::vector<std::pair<QString, QString>>{{"App", "Battery"}}));
    // The item itself reported (1200, 2, 60, 20).
    EXPECT_EQ(trees[1]->root()->frame(), QRectF(1200, 0, 60, 24)) << "takes the frame of its bar window";
    EXPECT_NE(output.find("could not find app with pid 13"), std::string::npos);
    EXPECT_EQ(output.find("Elsewhere"), std::string::npos);
    ASSERT_FALSE(backend->messagingTimeouts.empty());
    EXPECT_FLOAT_EQ(backend->messagingTimeouts.front().second, 0.05f);
}

// The Dock is found among the running applications by its bundle identifier; without one the
// result is null. The tree starts at the list, so the application's own element does not appear in
// it.
TEST_F(BuildUITreeTest, NoDockOnThisDesktopGivesNoDockTree) {
    BuildUITree builder(false, false);
    EXPECT_FALSE(builder.buildDockTree());

    RunningApplication dock;
    dock.processIdentifier = 77;
    dock.bundleIdentifier = QStringLiteral("com.apple.dock");
    workspace->applications[77] = dock;
    auto dockElement = backend->addElement("dock");
    backend->applications[77] = dockElement;
    auto list = ui->element("list", "AXList", {0, 760, 1280, 40});
    auto item = ui->element("item", "AXDockItem", {10, 760, 40, 40});
    ui->setChildren(dockElement, {list});
    ui->setChildren(list, {item});
    const auto tree = builder.buildDockTree();
    ASSERT_TRUE(tree);
    EXPECT_EQ(names(tree), (QStringList{"list", "item"}));
}

} // namespace

namespace {

// A window with two rows of three buttons each; the second row's buttons have a child each.
class BuildUITreeBatchTest : public BuildUITreeTest {
protected:
    // The base SetUp has to run first, since ui and windowRef come from it. For example, button12
    // is the third button of the second row, at x 200 and y 50.
    void SetUp() override {
        BuildUITreeTest::SetUp();
        for (int r = 0; r < 2; ++r) {
            auto row = ui->element(QStringLiteral("row%1").arg(r), "AXGroup", {0, r * 50.0, 300, 50});
            std::vector<AXUIElement> buttons;
            for (int b = 0; b < 3; ++b) {
                const QString name = QStringLiteral("button%1%2").arg(r).arg(b);
                auto button = ui->element(name, "AXButton", {b * 100.0, r * 50.0, 100, 50});
                // Each text repeats the element's own name, so an answer from a batch that lands
                // on the wrong sibling can be noticed.
                ui->setText(button, "AXTitle", name);
                if (r == 1) {
                    auto inner = ui->element(name + "-inner", "AXStaticText", {b * 100.0, r * 50.0, 10, 10});
                    ui->setText(inner, "AXValue", name + "-inner text");
                    ui->setChildren(button, {inner});
                }
                buttons.push_back(button);
            }
            ui->setChildren(row, buttons);
            rows.push_back(row);
        }
        ui->setChildren(windowRef, rows);
    }
    std::vector<AXUIElement> rows;
};

TEST_F(BuildUITreeBatchTest, SiblingsAreReadInBatchesAndGiveTheSameTreeAsSingleReads) {
    const auto tree = walk();
    // Depth first, children last to first.
    EXPECT_EQ(names(tree),
              QStringList({"window", "row1", "button12", "button12-inner", "button11", "button11-inner",
                           "button10", "button10-inner", "row0", "button02", "button01", "button00"}));
    for (const auto& element : tree->allElements()) {
        const QString name = static_cast<const FakeAxElement&>(*element->ref()).name;
        if (element->role() == "AXButton") {
            EXPECT_EQ(element->title, name);
        } else if (element->role() == "AXStaticText") {
            EXPECT_EQ(element->value, name + " text");
        }
    }
    // One light batch per parent, and the child lists of the three buttons of a row in one batch.
    const auto batchOf = [&](const QString& first) {
        // Finds a child-list batch by the name of its first element and returns its size, or 0 if
        // no batch starts with it. Batches hold siblings in their listed order, so row 1's starts
        // with button10 although the walk visits button12 first.
        for (const auto& batch : backend->batchSlices) {
            if (static_cast<const FakeAxElement&>(*batch.elements.front()).name == first) {
                return batch.elements.size();
            }
        }
        return std::size_t(0);
    };
    EXPECT_EQ(batchOf("row0"), 2U) << "both rows";
    EXPECT_EQ(batchOf("button10"), 3U);
    std::size_t lightBatches = 0;
    for (const auto& batch : backend->batchReads) {
        // A light batch is recognised by its request for action names. The first row's buttons
        // have no children and so add none, which makes six in all.
        lightBatches += batch.actionNames ? 1 : 0;
    }
    EXPECT_EQ(lightBatches, 1U + 2U + 3U) << "the window's, each row's and each second-row button's children";
}

TEST_F(BuildUITreeBatchTest, AWalkCutShortStillHasTheTextsOfEveryVisibleElementItKept) {
    BuildUITree builder(true, false);
    builder.maxElements = 5;
    const auto tree = builder.buildWindowTree(windowRef, app);
    EXPECT_TRUE(builder.wasTruncated());
    // The five elements kept are the window, row0 and its three buttons. The second row is
    // missing, although a complete walk visits it first.
    EXPECT_EQ(names(tree), QStringList({"window", "row0", "button02", "button01", "button00"}));
    for (const auto& element : tree->allElements()) {
        if (element->role() == "AXButton") {
            // Titles are read separately from the light batches, so a walk that stopped at its
            // limit without reading them would leave these buttons without a title.
            EXPECT_EQ(element->title, static_cast<const FakeAxElement&>(*element->ref()).name);
        }
    }
}

} // namespace
