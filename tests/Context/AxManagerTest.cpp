/*
 * Checks what AxManager reports about the application in front: its name, the browser address with
 * the host taken from it, the request text for a browser, and the icon. Fakes for the workspace
 * and the browser source replace the desktop; the fixture installs them in the process-wide
 * context services before a test and clears them afterwards. Typically a test sets the fakes'
 * answers, calls the manager, then compares both the result and the requests the fakes recorded.
 * The last test, on the processor architecture, uses none of this.
 */
#include "Context/AxManager.h"

#include "Context/ContextServices.h"
#include "Foundation/Logging.h"
#include "support/FakeBrowserUrlSource.h"
#include "support/FakeWorkspace.h"

#include <QPixmap>
#include <gtest/gtest.h>

namespace {

class AxManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        workspace = std::make_shared<FakeWorkspace>();
        browser = std::make_shared<FakeBrowserUrlSource>();
        // The two services in the middle stay null, so the results below have to come from the
        // workspace and the browser source alone.
        setContextServices({workspace, nullptr, nullptr, browser});
    }
    // The services are global and outlive the fixture; without this reset the next test would
    // still see the fakes of this one.
    void TearDown() override { setContextServices({}); }

    // Either argument may be nullopt, for an application that reports no name or no identifier.
    // The last member stays empty too, so the icon test can add the bundle path as a separate
    // step.
    void putInFront(std::optional<QString> name, std::optional<QString> bundleIdentifier) {
        workspace->frontmost =
            RunningApplication{4242, std::move(name), std::move(bundleIdentifier), std::nullopt};
    }

    std::shared_ptr<FakeWorkspace> workspace;
    std::shared_ptr<FakeBrowserUrlSource> browser;
    // Constructed before SetUp installs the services, so these tests rely on the manager looking
    // them up when it is called and not in its constructor.
    AxManager manager;
};

TEST_F(AxManagerTest, NoFrontmostApplicationGivesNone) {
    EXPECT_FALSE(manager.getWorkspaceApplication());
    // Two different reasons for an empty result: above, a workspace with nothing in front; from
    // here on, no workspace service at all, which must not be dereferenced.
    setContextServices({});
    EXPECT_FALSE(manager.getWorkspaceApplication());
}

struct AddressCase {
    const char* label;
    std::optional<QString> name;
    std::optional<QString> bundleIdentifier;
    // What the fake source returns: nullopt means there was no address to read, while an empty
    // string is an answer that happens to be empty. The two lead to different expectations for url
    // and domain.
    std::optional<QString> browserAnswer;
    WorkspaceApplication expected;
    bool browserAsked;
};

TEST_F(AxManagerTest, FrontmostApplicationAndBrowserAddress) {
    const QString safari = QStringLiteral("com.apple.Safari");
    const QString chromium = QStringLiteral("org.chromium.Chromium");
    const std::vector<AddressCase> cases = {
        {"front document with path and query",
         QStringLiteral("Safari"),
         safari,
         QStringLiteral("https://Docs.Example.com:8443/a/b?q=1#top"),
         {QStringLiteral("Safari"), QStringLiteral("https://Docs.Example.com:8443/a/b?q=1#top"),
          QStringLiteral("Docs.Example.com")},
         true},
        {"host with user info and percent escapes kept",
         QStringLiteral("Chromium"),
         chromium,
         QStringLiteral("http://user:pw@ex%41mple.org/"),
         {QStringLiteral("Chromium"), QStringLiteral("http://user:pw@ex%41mple.org/"),
          QStringLiteral("ex%41mple.org")},
         true},
        {"IPv6 host",
         QStringLiteral("Chromium"),
         chromium,
         QStringLiteral("http://[::1]:8080/x"),
         {QStringLiteral("Chromium"), QStringLiteral("http://[::1]:8080/x"), QStringLiteral("::1")},
         true},
        {"address field without scheme, with port, path and query",
         QStringLiteral("Chromium"),
         chromium,
         QStringLiteral("127.0.0.1:8080/notes/page.html?week=12"),
         {QStringLiteral("Chromium"), QStringLiteral("127.0.0.1:8080/notes/page.html?week=12"),
          QStringLiteral("127.0.0.1")},
         true},
        {"address field without scheme",
         QStringLiteral("Chromium"),
         chromium,
         QStringLiteral("Docs.Example.org/a#b"),
         {QStringLiteral("Chromium"), QStringLiteral("Docs.Example.org/a#b"),
          QStringLiteral("Docs.Example.org")},
         true},
        {"local host and a one-label host with a port",
         QStringLiteral("Chromium"),
         chromium,
         QStringLiteral("localhost"),
         {QStringLiteral("Chromium"), QStringLiteral("localhost"), QStringLiteral("localhost")},
         true},
        {"one-label host with a port",
         QStringLiteral("Chromium"),
         chromium,
         QStringLiteral("intranet:8080/x"),
         {QStringLiteral("Chromium"), QStringLiteral("intranet:8080/x"), QStringLiteral("intranet")},
         true},
        {"one word is no address",
         QStringLiteral("Chromium"),
         chromium,
         QStringLiteral("notes"),
         {QStringLiteral("Chromium"), QStringLiteral("notes"), QString()},
         true},
        {"address of another scheme without host",
         QStringLiteral("Chromium"),
         chromium,
         QStringLiteral("mailto:ada@example.org"),
         {QStringLiteral("Chromium"), QStringLiteral("mailto:ada@example.org"), QString()},
         true},
        {"browser without a window",
         QStringLiteral("Chromium"),
         chromium,
         std::nullopt,
         {QStringLiteral("Chromium"), std::nullopt, std::nullopt},
         true},
        {"answer that is not an address",
         QStringLiteral("Chromium"),
         chromium,
         QStringLiteral("not an address"),
         {QStringLiteral("Chromium"), QStringLiteral("not an address"), QString()},
         true},
        {"empty answer",
         QStringLiteral("Chromium"),
         chromium,
         QString(),
         {QStringLiteral("Chromium"), QString(), QString()},
         true},
        {"blank page",
         QStringLiteral("Chromium"),
         chromium,
         QStringLiteral("about:blank"),
         {QStringLiteral("Chromium"), QStringLiteral("about:blank"), QString()},
         true},
        {"local file",
         QStringLiteral("Chromium"),
         chromium,
         QStringLiteral("file:///tmp/page.html"),
         {QStringLiteral("Chromium"), QStringLiteral("file:///tmp/page.html"), QString()},
         true},
        {"identifier differing in case",
         QStringLiteral("Chrome"),
         QStringLiteral("com.google.chrome"),
         QStringLiteral("https://example.com/"),
         {QStringLiteral("Chrome"), std::nullopt, std::nullopt},
         false},
        {"firefox",
         QStringLiteral("Firefox"),
         QStringLiteral("org.mozilla.firefox"),
         QStringLiteral("https://example.com/"),
         {QStringLiteral("Firefox"), QStringLiteral("https://example.com/"), QStringLiteral("example.com")},
         true},
        {"no identifier",
         QStringLiteral("Tool"),
         std::nullopt,
         QStringLiteral("https://example.com/"),
         {QStringLiteral("Tool"), std::nullopt, std::nullopt},
         false},
        {"no localized name",
         std::nullopt,
         QStringLiteral("org.example.Tool"),
         std::nullopt,
         {QString(), std::nullopt, std::nullopt},
         false},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.label);
        putInFront(c.name, c.bundleIdentifier);
        // Set even where the browser must not be asked, so that a needless request would also show
        // up as an unexpected url.
        browser->address = c.browserAnswer;
        // The fixture lives through the whole loop, so requests of earlier cases would otherwise
        // add to the count checked below.
        browser->requests.clear();
        const auto application = manager.getWorkspaceApplication();
        // The optional is dereferenced next, so a missing result has to end the test here.
        ASSERT_TRUE(application);
        EXPECT_EQ(application->name, c.expected.name);
        EXPECT_EQ(application->url, c.expected.url);
        EXPECT_EQ(application->domain, c.expected.domain);
        // One call makes exactly one request for a known browser and none for other identifiers.
        // The match is case-sensitive: "com.google.chrome" counts as no browser.
        EXPECT_EQ(browser->requests.size(), c.browserAsked ? 1u : 0u);
    }
}

TEST_F(AxManagerTest, AsksEachBrowserForTheRightDocumentEveryTime) {
    browser->address = QStringLiteral("https://example.com/");
    putInFront(QStringLiteral("Safari"), QStringLiteral("com.apple.Safari"));
    manager.getWorkspaceApplication();
    putInFront(QStringLiteral("Vivaldi"), QStringLiteral("com.vivaldi.Vivaldi"));
    manager.getWorkspaceApplication();
    // Called again with the same application in front: a third request must follow, because the
    // address can change while the browser stays in front and a remembered one would be stale.
    manager.getWorkspaceApplication();
    ASSERT_EQ(browser->requests.size(), 3u);
    // A request is recorded as identifier and kind. Safari is asked for its front document,
    // Vivaldi for the active tab of its front window.
    EXPECT_EQ(browser->requests[0].second, BrowserAddressKind::frontDocument);
    EXPECT_EQ(browser->requests[1].second, BrowserAddressKind::activeTabOfFrontWindow);
    EXPECT_EQ(browser->requests[2].first, QStringLiteral("com.vivaldi.Vivaldi"));
}

// Needs no fixture, since the text depends on the identifier alone. There are two wordings, one by
// active tab and one by front document; an identifier that is not known gives no text.
TEST(AxManagerScriptTest, BrowserRequestTexts) {
    EXPECT_EQ(
        AxManager::browserURLScript(QStringLiteral("com.google.Chrome")),
        QStringLiteral("tell app id \"com.google.Chrome\" to get the URL of active tab of front window"));
    EXPECT_EQ(AxManager::browserURLScript(QStringLiteral("com.apple.Safari")),
              QStringLiteral("tell app id \"com.apple.Safari\" to get URL of front document"));
    EXPECT_EQ(
        AxManager::browserURLScript(QStringLiteral("com.apple.SafariTechnologyPreview")),
        QStringLiteral("tell app id \"com.apple.SafariTechnologyPreview\" to get URL of front document"));
    EXPECT_EQ(AxManager::browserURLScript(QStringLiteral("org.mozilla.firefox")),
              QStringLiteral("tell app id \"org.mozilla.firefox\" to get URL of front document"));
    for (const char* identifier : {"company.thebrowser.Browser", "com.operasoftware.Opera", "com.mighty.app",
                                   "com.microsoft.edgemac.Canary", "com.google.Chrome.canary",
                                   "org.mozilla.nightly", "org.mozilla.firefoxdeveloperedition"}) {
        // Checks only that a text exists; the wording is covered by the full comparisons above.
        EXPECT_TRUE(AxManager::browserURLScript(QLatin1String(identifier))) << identifier;
    }
    // Near misses of accepted identifiers: "com.google.Chrome.canary" is accepted above, but the
    // same with a capital C in the last part is not. An empty identifier gives nothing either.
    for (const char* identifier :
         {"org.mozilla.Firefox", "com.google.Chrome.Canary", "", "com.apple.safari"}) {
        EXPECT_FALSE(AxManager::browserURLScript(QLatin1String(identifier))) << identifier;
    }
}

// Goes through three states in turn: nothing in front, an application without a bundle path, and
// one with a path and an icon. The log is watched throughout.
TEST_F(AxManagerTest, FrontmostApplicationIcon) {
    std::vector<QString> lines;
    Logging::shared().setLoggingCallback([&](const QString& line) { lines.push_back(line); });
    EXPECT_FALSE(manager.getFrontmostApplicationIcon());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], QStringLiteral("Failed to get frontmost application"));

    putInFront(QStringLiteral("Tool"), QStringLiteral("org.example.Tool"));
    EXPECT_FALSE(manager.getFrontmostApplicationIcon());
    // Without a bundle path the workspace must not even be asked for an icon.
    EXPECT_TRUE(workspace->iconPaths.isEmpty());

    workspace->frontmost->bundleURL = QStringLiteral("/usr/share/applications/tool.desktop");
    // A default QIcon is null, so the fake needs one with real pixels for the isNull check to mean
    // something.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    workspace->icon = QIcon(pixmap);
    const auto icon = manager.getFrontmostApplicationIcon();
    ASSERT_TRUE(icon);
    EXPECT_FALSE(icon->isNull());
    EXPECT_EQ(workspace->iconPaths, QStringList{QStringLiteral("/usr/share/applications/tool.desktop")});
    // Still the single line from the first call: neither the missing path nor the successful read
    // logs anything.
    EXPECT_EQ(lines.size(), 1u);
    // Removed while lines still exists, because the callback holds a reference to it and the
    // logger is shared.
    Logging::shared().setLoggingCallback(nullptr);
}

// The check is compiled in for x86-64 builds; for other targets the body is empty and the test
// passes.
TEST(SystemArchitectureTest, BuildOfThisMachine) {
#if defined(__x86_64__)
    EXPECT_EQ(currentSystemArchitecture(), SystemArchitecture::Intel);
#endif
}

} // namespace
