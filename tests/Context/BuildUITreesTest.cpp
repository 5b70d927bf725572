/*
 * Runs the capture of the accessibility trees around a frontmost application over in-memory fakes,
 * so the window, menu bar and Dock results can be checked without a real desktop. The fixture
 * installs the fakes through setContextServices before each test. A test then puts what it needs
 * into them, makes a capture from the fixture's window and application, and checks what build()
 * returns. What the capture sees is decided by the state of the fakes when build() runs, not when
 * the capture is made, so that state must be complete before the call.
 */
#include "Context/BuildUITrees.h"

#include "Context/ContextServices.h"
#include "support/FakeAxBackend.h"
#include "support/FakeAxTree.h"
#include "support/FakeWindowList.h"
#include "support/FakeWorkspace.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <future>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class BuildUITreesTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend = std::make_shared<FakeAxBackend>();
        workspace = std::make_shared<FakeWorkspace>();
        windowList = std::make_shared<FakeWindowList>();
        setContextServices({workspace, backend, windowList, nullptr});
        ui = std::make_unique<FakeAxTree>(*backend);
        auto windowRef = ui->element("window", "AXWindow", {0, 0, 400, 300});
        // One window holding one button gives the two elements that the first test counts.
        ui->setChildren(windowRef, {ui->element("button", "AXButton", {10, 10, 50, 20})});
        window = UIElement::fromElement(windowRef);
        other = RunningApplication{900, QStringLiteral("Other"), QStringLiteral("org.example.Other"),
                                   std::nullopt};
        workspace->frontmost = other;
        // The key must be the process id of the application above. This element starts without an
        // AXMenuBar attribute, so a test that wants a menu bar has to set one.
        backend->applications[900] = backend->addElement("app");
    }
    void TearDown() override { setContextServices({}); }

    std::shared_ptr<FakeAxBackend> backend;
    std::shared_ptr<FakeWorkspace> workspace;
    std::shared_ptr<FakeWindowList> windowList;
    // Built on a reference to the backend and therefore declared after it: members are destroyed
    // in reverse order, so the tree goes first.
    std::unique_ptr<FakeAxTree> ui;
    std::shared_ptr<UIElement> window;
    RunningApplication other;
};

TEST_F(BuildUITreesTest, WindowTreeWithoutMenuBarAndTheDockTreeHandedThrough) {
    auto dock = UITree::make(std::make_shared<UIElement>(nullptr, std::nullopt, "AXList"));
    BuildUITrees capture(other, window, other, dock, true);
    EXPECT_FALSE(capture.isTargetSelf());
    auto trees = capture.build();
    ASSERT_TRUE(trees);
    ASSERT_TRUE(trees.value().frontmostWindowUiTree);
    EXPECT_EQ(trees.value().frontmostWindowUiTree->count(), 2);
    // Shared pointers compare by address, so the root must be the very element passed in, not an
    // equal one read again.
    EXPECT_EQ(trees.value().frontmostWindowUiTree->root(), window);
    EXPECT_FALSE(trees.value().menubarUiTree) << "no menu bar on this desktop";
    EXPECT_TRUE(trees.value().menubarExtraUiTrees.empty());
    EXPECT_EQ(trees.value().dockUiTree, dock);
}

TEST_F(BuildUITreesTest, AMenuBarMatchingNoBarWindowGivesNoMenuBarTree) {
    auto bar = ui->element("bar", "AXMenuBar", {0, 0, 1280, 24});
    backend->set(backend->applications[900], "AXMenuBar", bar);
    // The item hangs under AXVisibleChildren, not under the attribute setChildren uses by default.
    ui->setChildren(bar, {ui->element("file", "AXMenuBarItem", {10, 0, 40, 24})}, "AXVisibleChildren");
    BuildUITrees capture(other, window, other, nullptr, false);
    auto trees = capture.build();
    ASSERT_TRUE(trees);
    EXPECT_FALSE(trees.value().menubarUiTree);

    QVariantMap menubarWindow;
    // The bounds repeat the frame of the bar element, 1280 by 24 at the origin. The owner is
    // process 1, not the application's 900, and the tree is still expected.
    menubarWindow[WindowInfoKey::bounds] = QVariantMap{{"X", 0}, {"Y", 0}, {"Width", 1280}, {"Height", 24}};
    menubarWindow[WindowInfoKey::layer] = 24;
    menubarWindow[WindowInfoKey::ownerPID] = 1;
    menubarWindow[WindowInfoKey::ownerName] = "Window Server";
    menubarWindow[WindowInfoKey::name] = "Menubar";
    windowList->windows = QList<QVariantMap>{menubarWindow};
    // The same capture object is built a second time with only the window list changed, so the
    // list alone accounts for the new result: the bar and its one item, two elements.
    auto withBar = capture.build();
    ASSERT_TRUE(withBar);
    ASSERT_TRUE(withBar.value().menubarUiTree);
    EXPECT_EQ(withBar.value().menubarUiTree->count(), 2);
}

TEST_F(BuildUITreesTest, ACancelledCaptureFails) {
    // The flag is already set before build() starts, so the outcome does not depend on timing.
    auto cancel = std::make_shared<std::atomic<bool>>(true);
    BuildUITrees capture(other, window, other, nullptr, true);
    const auto trees = capture.build(cancel);
    ASSERT_FALSE(trees);
    EXPECT_EQ(trees.error(), BuildUITreesError::cancelled);
    EXPECT_FALSE(localizedDescription(trees.error()).isEmpty());
}

TEST_F(BuildUITreesTest, ACaptureOfThisProcessRunsOnTheMainThread) {
    RunningApplication self{QCoreApplication::applicationPid(), QStringLiteral("parlavinetto"),
                            QStringLiteral("org.example.parlavinetto"), std::nullopt};
    BuildUITrees capture(self, window, self, nullptr, true);
    EXPECT_TRUE(capture.isTargetSelf());
    backend->set(window->ref(), "AXChildrenInNavigationOrder", AXArray());
    // From another thread: the parts are sent to the main thread, which keeps running its loop.
    auto result = std::async(std::launch::async, [&] {
        auto trees = capture.build();
        // A failed build comes back as null, which the assertion on the tree below reports.
        return trees ? trees.value().frontmostWindowUiTree : nullptr;
    });
    // The main thread has to keep handling events here. Calling get() straight away would block it
    // while the worker waits for parts that only this thread can run, and neither would finish.
    TestEnvironment::waitUntil([&] { return result.wait_for(0s) == std::future_status::ready; }, 10s);
    ASSERT_EQ(result.wait_for(0s), std::future_status::ready);
    const auto tree = result.get();
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->root(), window);
}

} // namespace
