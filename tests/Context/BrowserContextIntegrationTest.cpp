// Context capture from real browsers (Chromium and Firefox from the distribution), started as a
// desktop starts them, without forcing their accessibility on: with the desktop's accessibility
// switch off the capture says so; once the enabler turns it on, the page address, a selection in a
// field and in the page, and the names in the page are captured. Each test leaves the switch as it
// found it. Skips a browser that is not installed.

#include "Context/AXEnablerService.h"
#include "Context/AxManager.h"
#include "Context/ContextServices.h"
#include "Platform/HeuristicNameTagger.h"
#include "Platform/linux/AccessibilityBrowserUrlSource.h"
#include "Platform/linux/AtspiAxBackend.h"
#include "Platform/linux/AtspiThread.h"
#include "Platform/linux/X11WindowList.h"
#include "Platform/linux/X11Workspace.h"
#include "support/DesktopBrowser.h"
#include "support/FixtureHttpServer.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// At load the field's "Grace Hopper" is selected; F2 selects a part of the paragraph instead,
// across its link, and F8 the end of that paragraph and the start of the next.
const QByteArray notesPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Meeting notes</title></head>
<body>
<h1>Meeting notes</h1>
<button>Reload list</button>
<p id="story">Yesterday Ada Lovelace met the team in <a href="#paris">Paris</a> to talk.</p>
<p id="next">Ping @ada_l about it.</p>
<input id="subject" aria-label="Subject" value="Lunch with Grace Hopper" size="40">
<script>
const field = document.getElementById('subject');
window.addEventListener('load', () => { field.focus(); field.setSelectionRange(11, 23); });
document.addEventListener('keydown', (event) => {
  if (event.key !== 'F2' && event.key !== 'F8') return;
  const story = document.getElementById('story');
  const range = document.createRange();
  if (event.key === 'F2') {
    range.setStart(story.firstChild, 10);
    range.setEnd(story.lastChild, 3);
  } else {
    range.setStart(story.lastChild, 4);
    range.setEnd(document.getElementById('next').firstChild, 4);
  }
  field.blur();
  getSelection().removeAllRanges();
  getSelection().addRange(range);
});
</script>
</body></html>
)";

// The warnings libatspi writes on this process's standard error.
QStringList atspiWarningsOfThisProcess(const std::string& standardError) {
    const QString ours = QStringLiteral(":%1): ").arg(QCoreApplication::applicationPid());
    QStringList warnings;
    for (const QString& line : QString::fromStdString(standardError).split(u'\n')) {
        if (line.contains(ours) && line.contains(QLatin1String("AT-SPI"))) {
            warnings << line;
        }
    }
    return warnings;
}

const QString accessibilityOff = QStringLiteral(
    "Accessibility is turned off on this desktop: other applications do not show their contents");

struct BrowserCase {
    DesktopBrowser::Kind kind;
    // Firefox shows its contents as soon as the switch goes on; Chromium only when started after it.
    bool startedBeforeTheSwitch;
};

class BrowserContextIntegrationTest : public ::testing::TestWithParam<BrowserCase> {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs the X display of the test session";
        }
        if (DesktopBrowser::executable(GetParam().kind).isEmpty()) {
            GTEST_SKIP() << DesktopBrowser::name(GetParam().kind) << " is not installed";
        }
        backend = std::make_shared<AtspiAxBackend>();
        setContextServices({std::make_shared<X11Workspace>(), backend, std::make_shared<X11WindowList>(),
                            std::make_shared<AccessibilityBrowserUrlSource>(backend)});
        setNameTagger(std::make_shared<HeuristicNameTagger>());
        switchBefore = backend->isAccessibilityEnabled();
        ASSERT_TRUE(switchBefore) << "the session has no accessibility bus";
        ASSERT_TRUE(backend->setAccessibilityEnabled(false));
        ASSERT_TRUE(server.start());
        server.setReply("GET", "/notes.html",
                        FixtureHttpServer::Reply::text(200, notesPage, "text/html; charset=utf-8"));
        address = server.baseUrl() + QStringLiteral("/notes.html");
    }
    void TearDown() override {
        browser.reset();
        if (backend && switchBefore) {
            backend->setAccessibilityEnabled(*switchBefore);
        }
        // The accessibility thread takes the answers to the requests still in flight (its own
        // and libatspi's, which the bus answers once the application has gone) before the process
        // ends.
        TestEnvironment::waitUntil([] { return false; }, 1s);
        AtspiThread::shared().run<bool>([] { return true; }, 60s);
        setContextServices({});
        setNameTagger(nullptr);
    }

    bool startBrowser() {
        browser = std::make_unique<DesktopBrowser>(GetParam().kind);
        return browser->start(address) && TestEnvironment::waitUntil([&] { return browser->inFront(); }, 60s);
    }

    // The selected text once it holds `part`, the key having been pressed in the page (or what it
    // was when waiting ran out).
    std::optional<QString> selectionAfterKey(const QString& key, const QString& part) {
        std::optional<QString> selected;
        TestEnvironment::waitUntil(
            [&] {
                if (browser->inFront()) {
                    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
                }
                selected = manager.getSelectedText();
                return selected && selected->contains(part);
            },
            30s);
        return selected;
    }

    QStringList names() {
        auto future = manager.collectNamesAndUsernames();
        TestEnvironment::waitUntil([&] { return future.isFinished(); }, 30s);
        return future.isFinished() ? future.result() : QStringList();
    }

    std::shared_ptr<AtspiAxBackend> backend;
    std::optional<bool> switchBefore;
    FixtureHttpServer server;
    QString address;
    std::unique_ptr<DesktopBrowser> browser;
    AxManager manager;
};

TEST_P(BrowserContextIntegrationTest, WithTheSwitchOffTheCaptureSaysThatAccessibilityIsOff) {
    ASSERT_TRUE(startBrowser());
    EXPECT_EQ(AXEnablerService::isDesktopAccessibilityOn(), false);
    EXPECT_FALSE(backend->isProcessTrusted());
    LogCapture log;
    std::optional<WorkspaceApplication> application;
    TestEnvironment::waitUntil(
        [&] {
            application = manager.getWorkspaceApplication();
            return browser->inFront() && application && log.contains(accessibilityOff);
        },
        20s);
    ASSERT_TRUE(application);
    EXPECT_FALSE(application->url);
    EXPECT_TRUE(log.contains(accessibilityOff)) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(names().isEmpty());
}

TEST_P(BrowserContextIntegrationTest, AfterTheEnablerTurnsItOnAddressSelectionsAndNamesAreCaptured) {
    if (GetParam().startedBeforeTheSwitch) {
        ASSERT_TRUE(startBrowser());
    }
    ASSERT_TRUE(AXEnablerService::turnDesktopAccessibilityOn());
    EXPECT_EQ(AXEnablerService::isDesktopAccessibilityOn(), true);
    if (!GetParam().startedBeforeTheSwitch) {
        ASSERT_TRUE(startBrowser());
    }

    AXEnablerService enabler;
    std::optional<WorkspaceApplication> application;
    const bool addressFound = TestEnvironment::waitUntil(
        [&] {
            if (!browser->inFront()) {
                return false;
            }
            if (const auto front = sharedWorkspace()->frontmostApplication()) {
                testing::internal::CaptureStdout();
                enabler.tryEnable(*front);
                testing::internal::GetCapturedStdout();
            }
            application = manager.getWorkspaceApplication();
            return application && application->url &&
                   application->url->contains(QLatin1String("/notes.html"));
        },
        90s);
    ASSERT_TRUE(addressFound) << (application && application->url ? application->url->toStdString()
                                                                  : "no address");
    EXPECT_EQ(application->domain, QStringLiteral("127.0.0.1"));

    std::optional<QString> selected;
    TestEnvironment::waitUntil(
        [&] {
            selected = manager.getSelectedText();
            return browser->inFront() && selected == QStringLiteral("Grace Hopper");
        },
        30s);
    EXPECT_EQ(selected, QStringLiteral("Grace Hopper")) << "the selection in the field";

    QStringList found;
    testing::internal::CaptureStderr();
    TestEnvironment::waitUntil(
        [&] {
            found = names();
            return browser->inFront() && found.contains(QStringLiteral("Lovelace"));
        },
        60s);
    EXPECT_EQ(atspiWarningsOfThisProcess(testing::internal::GetCapturedStderr()), QStringList())
        << "a capture of the page writes nothing on standard error";
    EXPECT_TRUE(found.contains(QStringLiteral("Ada"))) << found.join(u',').toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("Lovelace")));
    for (const char* label : {"Reload", "Extensions", "Maximize", "Minimize", "Close", "Back", "Forward",
                              "Infobar", "Container"}) {
        EXPECT_FALSE(found.contains(QLatin1String(label))) << label << " is an interface label";
    }

    selected = selectionAfterKey(QStringLiteral("F2"), QStringLiteral("Ada Lovelace met the team in Paris"));
    ASSERT_TRUE(selected) << "the selection in the page";
    EXPECT_EQ(*selected, QStringLiteral("Ada Lovelace met the team in Paris to"));
    EXPECT_FALSE(selected->contains(QChar(0xFFFC)));

    EXPECT_EQ(selectionAfterKey(QStringLiteral("F8"), QStringLiteral("Ping")), QStringLiteral("talk.\nPing"))
        << "a selection across two paragraphs keeps the break";
}

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserContextIntegrationTest,
                         ::testing::Values(BrowserCase{DesktopBrowser::Kind::chromium, false},
                                           BrowserCase{DesktopBrowser::Kind::firefox, true}),
                         [](const ::testing::TestParamInfo<BrowserCase>& browserCase) {
                             return std::string(DesktopBrowser::name(browserCase.param.kind));
                         });

} // namespace
