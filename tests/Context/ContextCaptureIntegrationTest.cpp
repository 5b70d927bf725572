// Context capture against the real desktop: the X server's active window and window list, and a
// Qt window read over a real AT-SPI bus.

#include "Context/AXEnablerService.h"
#include "Context/AxManager.h"
#include "Context/CGWindow.h"
#include "Context/ContextServices.h"
#include "Context/UIElement.h"
#include "Platform/linux/AccessibilityBrowserUrlSource.h"
#include "Platform/linux/AtspiAxBackend.h"
#include "Platform/linux/X11WindowList.h"
#include "Platform/linux/X11Workspace.h"
#include "support/AxFixtureProcess.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace std::chrono_literals;

// Each test runs the fixture program as a separate process and reads it through the real services.
// The display is shared with other tests, so focus can be lost at any moment. Reads are therefore
// repeated inside waitUntil until the fixture is in front and the value fits, and the last value
// read is asserted afterwards, which makes a timeout show what was actually seen.
class ContextCaptureIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs the X display of the test session";
        }
        // One backend serves both the accessibility reads and the browser URL source.
        auto backend = std::make_shared<AtspiAxBackend>();
        setContextServices({std::make_shared<X11Workspace>(), backend, std::make_shared<X11WindowList>(),
                            std::make_shared<AccessibilityBrowserUrlSource>(backend)});
        // Installed before any fixture starts, so that the workspace can find the entry and take
        // the application's name from it.
        desktopEntry = AxFixtureProcess::installDesktopEntry(QStringLiteral("Fixture Notes"));
    }
    void TearDown() override { setContextServices({}); }

    // Starts the fixture and waits until it is the frontmost application.
    std::unique_ptr<AxFixtureProcess>
    startFixture(const QStringList& arguments,
                 AxFixtureProcess::Accessibility accessibility = AxFixtureProcess::Accessibility::forcedOn) {
        auto fixture = std::make_unique<AxFixtureProcess>(arguments, accessibility);
        if (!fixture->waitUntilReady()) {
            // The fatal assertions of the test library only work in functions returning void, so a
            // failed start is recorded here and the null result makes the caller stop.
            ADD_FAILURE() << "the fixture did not start: " << fixture->output().toStdString();
            return nullptr;
        }
        // Not fatal: the fixture is returned even when its window never came to the front, and the
        // test's own wait gets another chance to activate it.
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return inFront(*fixture); }, 10s))
            << "the fixture's window never became the active window";
        return fixture;
    }

    // Whether the fixture is the frontmost application; when it is not, it is activated again, since
    // the windows of tests running at the same time on the display may take the focus.
    static bool inFront(const AxFixtureProcess& fixture) {
        const auto front = sharedWorkspace()->frontmostApplication();
        if (front && front->processIdentifier == fixture.processId()) {
            return true;
        }
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                           QString::number(fixture.processId()), QStringLiteral("windowactivate")});
        // False even if the activation worked, because the window manager handles the request in
        // its own time. The next poll finds out, so this has to be called repeatedly, as waitUntil
        // does.
        return false;
    }

    // The selected text once it is the expected one (or what it was when waiting ran out).
    std::optional<QString> selectedTextOnceItIs(const AxFixtureProcess& fixture, const QString& expected) {
        std::optional<QString> selected;
        TestEnvironment::waitUntil(
            [&] {
                selected = manager.getSelectedText();
                // inFront comes first so that a lost focus is won back on every pass, even while
                // the text is still wrong.
                return inFront(fixture) && selected == expected;
            },
            10s);
        return selected;
    }

    QString desktopEntry;
    AxManager manager;
};

TEST_F(ContextCaptureIntegrationTest, FrontmostApplicationIsNamedByItsDesktopEntry) {
    const auto fixture = startFixture({QStringLiteral("--text"), QStringLiteral("Hello world")});
    ASSERT_TRUE(fixture);
    std::optional<RunningApplication> front;
    std::optional<WorkspaceApplication> application;
    TestEnvironment::waitUntil(
        [&] {
            front = sharedWorkspace()->frontmostApplication();
            application = manager.getWorkspaceApplication();
            // The two reads happen one after the other and the focus may move between them, so a
            // pass only counts when both name the same application and it is the fixture.
            return inFront(*fixture) && front && front->processIdentifier == fixture->processId() &&
                   application && application->name == front->localizedName;
        },
        10s);
    ASSERT_TRUE(front);
    EXPECT_EQ(front->localizedName, QStringLiteral("Fixture Notes"));
    EXPECT_EQ(front->bundleURL, desktopEntry);
    EXPECT_EQ(front->bundleIdentifier, QStringLiteral("parlavinetto-ax-fixture"));

    ASSERT_TRUE(application);
    EXPECT_EQ(application->name, QStringLiteral("Fixture Notes"));
    // The fixture shows no web page, so there is neither an address nor a domain to report.
    EXPECT_FALSE(application->url);
    EXPECT_FALSE(application->domain);
    EXPECT_TRUE(manager.getFrontmostApplicationIcon());

    // The name a user picks from the installed applications is the one the workspace reports.
    const auto installed = sharedWorkspace()->installedApplications();
    // The match needs both the name and the desktop entry to be equal, not just one of them.
    EXPECT_NE(std::find(installed.begin(), installed.end(),
                        InstalledApplication{*front->localizedName, desktopEntry}),
              installed.end());
}

TEST_F(ContextCaptureIntegrationTest, WindowListShowsTheFixtureWindow) {
    const auto fixture = startFixture({QStringLiteral("--title"), QStringLiteral("Window List Probe")});
    ASSERT_TRUE(fixture);
    const auto windows = CGWindow::onScreenWindows();
    const auto found = std::find_if(windows.begin(), windows.end(), [&](const CGWindow& window) {
        // Found by process id rather than by title, so the title can be checked afterwards and
        // windows of other tests do not matter.
        return window.pid == fixture->processId();
    });
    ASSERT_NE(found, windows.end());
    EXPECT_EQ(found->windowName, QStringLiteral("Window List Probe"));
    EXPECT_EQ(found->ownerName, QStringLiteral("Fixture Notes"));
    // Only lower bounds, since the exact size is up to the toolkit and the window manager.
    EXPECT_GE(found->frame.width(), 300);
    EXPECT_GE(found->frame.height(), 200);
    EXPECT_FALSE(found->isMenubarWindow());
}

TEST_F(ContextCaptureIntegrationTest, SelectedTextOfAFieldIsOnlyTheSelection) {
    // The selection starts at 6 and is 4 characters long: "Hello " fills positions 0 to 5, so
    // positions 6 to 9 hold "wide".
    const auto fixture = startFixture({QStringLiteral("--text"), QStringLiteral("Hello wide world"),
                                       QStringLiteral("--select"), QStringLiteral("6"), QStringLiteral("4")});
    ASSERT_TRUE(fixture);
    EXPECT_EQ(selectedTextOnceItIs(*fixture, QStringLiteral("wide")), QStringLiteral("wide"));
}

TEST_F(ContextCaptureIntegrationTest, FieldWithoutSelectionAnswersTheEmptyText) {
    const auto fixture = startFixture({QStringLiteral("--text"), QStringLiteral("Hello world")});
    ASSERT_TRUE(fixture);
    std::optional<QString> selected;
    TestEnvironment::waitUntil(
        [&] {
            selected = manager.getSelectedText();
            // An optional without a value is not equal to an empty string, so this waits for a
            // successful read that found nothing selected, not for a read that failed.
            return inFront(*fixture) && selected == QString();
        },
        10s);
    EXPECT_EQ(selected, QString());
}

TEST_F(ContextCaptureIntegrationTest, FocusedTextFieldIsDescribed) {
    const auto fixture = startFixture({QStringLiteral("--text"), QStringLiteral("Ada Lovelace")});
    ASSERT_TRUE(fixture);
    std::optional<QString> description;
    std::shared_ptr<UIElement> element;
    TestEnvironment::waitUntil(
        [&] {
            description = manager.getFocusedElementDescription();
            element = manager.getFocusedElement();
            // The wait looks for the value alone. The complete description is compared afterwards,
            // so a wrong part shows up as a readable difference instead of a bare timeout.
            return inFront(*fixture) && description && description->contains(QLatin1String("Ada Lovelace")) &&
                   element && element->role() == QLatin1String("AXTextField");
        },
        10s);
    // The parts come in a fixed order, role, title, description and value, joined by commas.
    EXPECT_EQ(
        description,
        QStringLiteral("role=AXTextField, title=Name, description=Name of the person, value=Ada Lovelace"));

    ASSERT_TRUE(element);
    EXPECT_EQ(element->role(), QStringLiteral("AXTextField"));
    EXPECT_GT(element->size.width(), 0);
    EXPECT_EQ(element->enabled, true);
}

TEST_F(ContextCaptureIntegrationTest, AQtWindowStartedAsADesktopDoesIsReadOnlyWithTheSwitchOn) {
    const auto backend = sharedAxBackend();
    // Holds no value when the state cannot be read. Otherwise it keeps the setting for the end of
    // the test, because the switch belongs to the whole session and not to this process.
    const auto switchBefore = backend->isAccessibilityEnabled();
    ASSERT_TRUE(switchBefore) << "the session has no accessibility bus";
    const QStringList arguments{QStringLiteral("--text"), QStringLiteral("Hello wide world"),
                                QStringLiteral("--select"), QStringLiteral("6"), QStringLiteral("4")};
    const QString off = QStringLiteral(
        "Accessibility is turned off on this desktop: other applications do not show their contents");
    // Set before the fixture starts, so the application comes up with accessibility already off.
    ASSERT_TRUE(backend->setAccessibilityEnabled(false));
    {
        // Started with asDesktop, because the default forcedOn would make the fixture readable
        // whatever the switch says. Each block has its own fixture, so the second application
        // starts after the switch has changed.
        const auto fixture = startFixture(arguments, AxFixtureProcess::Accessibility::asDesktop);
        ASSERT_TRUE(fixture);
        LogCapture log;
        testing::internal::CaptureStdout();
        // No value at all here, unlike the empty text that a readable field without a selection
        // gives.
        EXPECT_FALSE(manager.getSelectedText());
        // Ends the capture begun two lines up and drops the output. The test library allows one
        // capture of stdout at a time, so each must be closed before another can begin.
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(log.contains(off)) << log.lines().join(u'\n').toStdString();
    }
    // Goes through the service instead of the backend used above, so the service's own way of
    // turning the switch on is tested too.
    ASSERT_TRUE(AXEnablerService::turnDesktopAccessibilityOn());
    {
        const auto fixture = startFixture(arguments, AxFixtureProcess::Accessibility::asDesktop);
        ASSERT_TRUE(fixture);
        EXPECT_EQ(selectedTextOnceItIs(*fixture, QStringLiteral("wide")), QStringLiteral("wide"));
    }
    backend->setAccessibilityEnabled(*switchBefore);
}

TEST_F(ContextCaptureIntegrationTest, FocusedButtonHasNoDescription) {
    const auto fixture = startFixture({QStringLiteral("--focus"), QStringLiteral("button")});
    ASSERT_TRUE(fixture);
    std::shared_ptr<UIElement> element;
    std::optional<QString> description;
    TestEnvironment::waitUntil(
        [&] {
            element = manager.getFocusedElement();
            // Left out of the wait condition: a missing description is the expected result, but it
            // could also mean that something else had the focus. The role checks before and after
            // it rule that out.
            description = manager.getFocusedElementDescription();
            // Both reads must see the button: another test's window may have taken the focus between them.
            return inFront(*fixture) && element && element->role() == QLatin1String("AXButton") &&
                   manager.getFocusedElement() &&
                   manager.getFocusedElement()->role() == QLatin1String("AXButton");
        },
        10s);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->role(), QStringLiteral("AXButton"));
    EXPECT_EQ(element->title, QStringLiteral("Send"));
    EXPECT_TRUE(element->hasAction(QStringLiteral("AXPress")));
    // The button has a role and a title, which a text field's description would include, yet it
    // gets no description at all.
    EXPECT_FALSE(description);
}

} // namespace
