// The trees and the names of a Qt window read over a real AT-SPI bus.

#include "Context/AxAttributeAccess.h"
#include "Context/AxManager.h"
#include "Context/BuildUITree.h"
#include "Context/ContextServices.h"
#include "Context/UIElement.h"
#include "Platform/HeuristicNameTagger.h"
#include "Platform/linux/AtspiAxBackend.h"
#include "Platform/linux/X11WindowList.h"
#include "Platform/linux/X11Workspace.h"
#include "support/AxFixtureProcess.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Installs the real X11 and AT-SPI services and starts a separate fixture process for each test to
// read. Results arrive asynchronously, so the tests poll with a time limit and assert afterwards
// on the last answer.
class UITreeCaptureIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            // Skipping in SetUp keeps the test body from running, while TearDown still runs and
            // may clear services that were never set.
            GTEST_SKIP() << "needs the X display of the test session";
        }
        setContextServices({std::make_shared<X11Workspace>(), std::make_shared<AtspiAxBackend>(),
                            std::make_shared<X11WindowList>(), nullptr});
        setNameTagger(std::make_shared<HeuristicNameTagger>());
        AxFixtureProcess::installDesktopEntry(QStringLiteral("Fixture Notes"));
    }
    void TearDown() override {
        setContextServices({});
        setNameTagger(nullptr);
    }

    static std::unique_ptr<AxFixtureProcess> startFixture() {
        auto fixture = std::make_unique<AxFixtureProcess>(
            QStringList{"--label", "Message from Giulia Bianchi", "--label", "cc @marco and @marco",
                        "--password", "@hunter2 Secret Word", "--text", "Hello"});
        // ASSERT macros cannot be used in a function that returns a value. The failure is recorded
        // here and null is returned, which the caller's own ASSERT then stops on.
        if (!fixture->waitUntilReady()) {
            ADD_FAILURE() << "the fixture did not start: " << fixture->output().toStdString();
            return nullptr;
        }
        return fixture;
    }

    // The focused window of the process, fully read, once it shows one.
    static std::shared_ptr<UIElement> focusedWindow(qint64 processIdentifier) {
        const AXUIElement application = sharedAxBackend()->createApplication(processIdentifier);
        std::shared_ptr<UIElement> window;
        TestEnvironment::waitUntil(
            [&] {
                // Both the answer and the handle inside it must be present before the element is
                // read. A window that cannot be read yet gives null too, and the next poll tries
                // again.
                const auto ref = AxAccess::attribute<AXUIElement>(application, "AXFocusedWindow");
                window = ref && *ref ? UIElement::fromElement(*ref) : nullptr;
                return window != nullptr;
            },
            10s);
        return window;
    }

    // Activates the fixture's window when another test's window took the focus.
    static bool inFront(const AxFixtureProcess& fixture) {
        const auto front = sharedWorkspace()->frontmostApplication();
        if (front && front->processIdentifier == fixture.processId()) {
            return true;
        }
        // Activation is only requested here and takes effect later, so the result is still false.
        // The caller's polling asks again and goes on once the workspace reports the fixture in
        // front.
        QProcess::execute("xdotool", {"search", "--onlyvisible", "--pid",
                                      QString::number(fixture.processId()), "windowactivate"});
        return false;
    }
};

// Checks both what is collected and what must stay out. The fixture puts "@hunter2 Secret Word"
// into the password field, so finding either part would mean the field had been read.
TEST_F(UITreeCaptureIntegrationTest, NamesAndUserNamesOfTheFrontWindowWithoutThePassword) {
    const auto fixture = startFixture();
    ASSERT_TRUE(fixture);
    AxManager manager;
    QStringList found;
    TestEnvironment::waitUntil(
        [&] {
            // Collecting takes no window as an argument, so it starts only once the fixture is in
            // front. Otherwise the names could come from another test's window.
            if (!inFront(*fixture)) {
                return false;
            }
            auto future = manager.collectNamesAndUsernames();
            // The inner wait is bounded, and the result is taken only from a finished future,
            // since result() would block on an unfinished one.
            TestEnvironment::waitUntil([&] { return future.isFinished(); }, 20s);
            found = future.isFinished() ? future.result() : QStringList();
            return found.contains("@marco");
        },
        30s);
    EXPECT_TRUE(found.contains("Giulia")) << found.join(", ").toStdString();
    EXPECT_TRUE(found.contains("Bianchi"));
    // The label mentions @marco twice, and the result must hold it once.
    EXPECT_EQ(found.count("@marco"), 1);
    EXPECT_FALSE(found.contains("@hunter2")) << "a password field is never read";
    EXPECT_FALSE(found.contains("Secret"));
}

// With 5000 rows, a walk over the whole table would be slow and could use up the builder's limit
// before reaching the label behind it. The test wants few rows, the later label found and no
// truncation, all from the same walk.
TEST_F(UITreeCaptureIntegrationTest, ALongTableIsWalkedByItsVisibleRowsAndThePaneAfterItIsReached) {
    AxFixtureProcess fixture({"--table", "5000", "--label", "Pane after the table"});
    ASSERT_TRUE(fixture.waitUntilReady()) << fixture.output().toStdString();
    const auto window = focusedWindow(fixture.processId());
    ASSERT_TRUE(window);
    RunningApplication app;
    app.processIdentifier = fixture.processId();
    // A loaded machine may answer the first walks before the table has laid out its rows.
    std::optional<std::vector<std::shared_ptr<UIElement>>> rows;
    bool paneReached = false;
    bool truncated = true;
    TestEnvironment::waitUntil(
        [&] {
            // Each attempt uses a fresh builder and resets its results, so the checks below
            // describe the last walk and not a mix of several.
            BuildUITree builder(true, false);
            const auto tree = builder.buildWindowTree(window, app);
            truncated = builder.wasTruncated();
            paneReached = false;
            rows.reset();
            for (const auto& element : tree->allElements()) {
                if (element->role() == "AXTable") {
                    rows = tree->children(*element);
                }
                // The label's text arrives as the value of its element, not as the title.
                paneReached = paneReached || element->value == QStringLiteral("Pane after the table");
            }
            // Only the rows are waited for. Whether the pane was reached is left to the
            // assertions, so missing it fails the test at once instead of after the timeout.
            return rows && !rows->empty();
        },
        30s);
    ASSERT_TRUE(rows) << "no table";
    EXPECT_GT(rows->size(), 0u);
    EXPECT_LT(rows->size(), 100u) << "only the rows on screen are read";
    EXPECT_TRUE(paneReached);
    EXPECT_FALSE(truncated);
}

// Follows one window from the live read through the tree to its XML, and checks that the password
// value is absent at both stages.
TEST_F(UITreeCaptureIntegrationTest, WindowTreeAndItsXmlSnapshot) {
    const auto fixture = startFixture();
    ASSERT_TRUE(fixture);
    const auto window = focusedWindow(fixture->processId());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->title, QStringLiteral("Parlavinetto Fixture"));

    RunningApplication app;
    app.processIdentifier = fixture->processId();
    BuildUITree builder(true, false);
    const auto tree = builder.buildWindowTree(window, app);
    ASSERT_TRUE(tree);
    EXPECT_FALSE(builder.wasTruncated());
    std::shared_ptr<UIElement> nameField, sendButton, password;
    for (const auto& element : tree->allElements()) {
        // Elements refer back to their tree through a weak pointer, which must lock to this very
        // tree.
        EXPECT_EQ(element->uiTree.lock(), tree);
        if (element->role() == "AXTextField" && element->title == QStringLiteral("Name")) {
            nameField = element;
        } else if (element->role() == "AXButton" && element->title == QStringLiteral("Send")) {
            sendButton = element;
        } else if (element->title == QStringLiteral("Password")) {
            // The password field is matched by title whatever its role, so a change of role cannot
            // hide it from the check below.
            password = element;
        }
    }
    ASSERT_TRUE(nameField);
    EXPECT_EQ(nameField->value, QStringLiteral("Hello"));
    EXPECT_EQ(nameField->description, QStringLiteral("Name of the person"));
    EXPECT_TRUE(nameField->isVisible());
    ASSERT_TRUE(sendButton);
    EXPECT_TRUE(sendButton->actions && sendButton->actions->contains("AXPress"));
    ASSERT_TRUE(password);
    EXPECT_FALSE(password->value) << "a password field is never read";

    const QString xml = tree->xmlDocument().toXmlString();
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("title=\"Parlavinetto Fixture\"")));
    // This expects role, title and value side by side in that order. The two looser checks that
    // follow help to tell a changed order from a lost attribute.
    EXPECT_TRUE(xml.contains(QStringLiteral("role=\"AXTextField\" title=\"Name\" value=\"Hello\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("title=\"Name\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("value=\"Hello\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("actions=\"AXPress")));
    // Searching the whole document also catches the password in an attribute other than value.
    EXPECT_FALSE(xml.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(xml.contains(QStringLiteral("clippedFrame=\"nil\"")))
        << "every element of a tree has a region";
}

} // namespace
