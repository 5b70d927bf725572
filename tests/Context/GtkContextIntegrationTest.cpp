// Context capture from a GTK application of the distribution (gtk3-demo), started as a desktop
// starts it: the walk of its window reads only the rows of its long demo list that are on screen
// and reaches the text pane beside it, and a selection in that text is captured. Skips when
// gtk-3-examples is not installed.

#include "Context/AxAttributeAccess.h"
#include "Context/AxManager.h"
#include "Context/BuildUITree.h"
#include "Context/ContextServices.h"
#include "Context/UIElement.h"
#include "Platform/linux/AtspiAxBackend.h"
#include "Platform/linux/AtspiThread.h"
#include "Platform/linux/X11WindowList.h"
#include "Platform/linux/X11Workspace.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const QString gtkDemo = QStringLiteral("/usr/bin/gtk3-demo");

class GtkContextIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !QFileInfo(gtkDemo).isExecutable()) {
            GTEST_SKIP() << "needs gtk3-demo and the X display of the test session";
        }
        setContextServices({std::make_shared<X11Workspace>(), std::make_shared<AtspiAxBackend>(),
                            std::make_shared<X11WindowList>(), nullptr});
        demo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        demo.setStandardOutputFile(QProcess::nullDevice());
        demo.start(gtkDemo, {});
    }
    void TearDown() override {
        if (demo.state() != QProcess::NotRunning) {
            demo.terminate();
            if (!demo.waitForFinished(5000)) {
                demo.kill();
                demo.waitForFinished(5000);
            }
        }
        // The accessibility thread takes the answers to the requests still in flight (its own
        // and libatspi's, which the bus answers once the application has gone) before the process
        // ends.
        TestEnvironment::waitUntil([] { return false; }, 1s);
        AtspiThread::shared().run<bool>([] { return true; }, 60s);
        setContextServices({});
    }

    bool inFront() {
        const auto front = sharedWorkspace()->frontmostApplication();
        if (front && front->processIdentifier == demo.processId()) {
            return true;
        }
        QProcess::execute("xdotool", {"search", "--onlyvisible", "--pid", QString::number(demo.processId()),
                                      "windowactivate"});
        return false;
    }

    // The demo window's tree once its text pane shows a text.
    std::shared_ptr<UITree> windowTree() {
        std::shared_ptr<UITree> tree;
        TestEnvironment::waitUntil(
            [&] {
                if (!inFront()) {
                    return false;
                }
                const AXUIElement application = sharedAxBackend()->createApplication(demo.processId());
                const auto ref = AxAccess::attribute<AXUIElement>(application, "AXFocusedWindow");
                const auto window = ref && *ref ? UIElement::fromElement(*ref) : nullptr;
                if (!window) {
                    return false;
                }
                RunningApplication app;
                app.processIdentifier = demo.processId();
                tree = BuildUITree(true, false).buildWindowTree(window, app);
                return textPane(*tree) != nullptr;
            },
            30s);
        return tree;
    }

    static std::shared_ptr<UIElement> textPane(const UITree& tree) {
        for (const auto& element : tree.allElements()) {
            if (element->role() == "AXTextArea" && element->value && element->value->size() > 20) {
                return element;
            }
        }
        return nullptr;
    }

    QProcess demo;
};

TEST_F(GtkContextIntegrationTest, TheWalkReadsTheListsRowsOnScreenAndReachesTheTextBesideIt) {
    ASSERT_TRUE(demo.waitForStarted(10000));
    const auto tree = windowTree();
    ASSERT_TRUE(tree && textPane(*tree)) << "the text pane after the list was not reached";
    std::shared_ptr<UIElement> list;
    for (const auto& element : tree->allElements()) {
        if (element->role() == "AXTable" || element->role() == "AXOutline") {
            list = element;
        }
    }
    ASSERT_TRUE(list);
    const auto read = tree->children(*list);
    const auto all = AxAccess::attributeValueCount(list->ref(), "AXChildren");
    ASSERT_TRUE(read && all);
    EXPECT_GT(read->size(), 0u);
    EXPECT_LT(qint64(read->size()), *all) << "rows off screen are not read";
}

TEST_F(GtkContextIntegrationTest, ASelectionInItsTextIsCaptured) {
    ASSERT_TRUE(demo.waitForStarted(10000));
    const auto tree = windowTree();
    ASSERT_TRUE(tree);
    const auto pane = textPane(*tree);
    ASSERT_TRUE(pane);
    const QString expected = pane->value->left(11);
    AxManager manager;
    std::optional<QString> selected;
    TestEnvironment::waitUntil(
        [&] {
            AxAccess::setAttribute(pane->ref(), "AXFocused", true);
            AxAccess::setAttribute(pane->ref(), "AXSelectedTextRange", AXRange{0, 11});
            selected = manager.getSelectedText();
            return inFront() && selected == expected;
        },
        20s);
    EXPECT_EQ(selected, expected);
}

} // namespace
