/*
 * Feeds hand-made window dictionaries through a fake window list and checks the records, the
 * menubar test and the JSON reports built from them. The fixture installs fakes for the workspace,
 * the window list and the browser address as the shared context services, and the functions under
 * test take their data from there. Tests therefore steer a result by changing a fake before the
 * call. windowInfo supplies a complete dictionary, and a test removes or replaces single entries
 * to reach one rule at a time.
 */
#include "Context/AxManager.h"
#include "Context/CGWindow.h"
#include "Context/ContextServices.h"
#include "Context/WindowReports.h"
#include "support/FakeBrowserUrlSource.h"
#include "support/FakeWindowList.h"
#include "support/FakeWorkspace.h"

#include <gtest/gtest.h>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The window number is ten times the process id, so the id in a report can be traced back to its
// owner: process 1 has window 10.
QVariantMap windowInfo(qint64 pid, const QString& owner, const QVariant& name,
                       QRectF bounds = {10, 20, 300, 200}) {
    QVariantMap info{
        {QStringLiteral("kCGWindowBounds"), QVariantMap{{QStringLiteral("X"), bounds.x()},
                                                        {QStringLiteral("Y"), bounds.y()},
                                                        {QStringLiteral("Width"), bounds.width()},
                                                        {QStringLiteral("Height"), bounds.height()}}},
        {QStringLiteral("kCGWindowLayer"), 0},
        {QStringLiteral("kCGWindowOwnerPID"), pid},
        {QStringLiteral("kCGWindowOwnerName"), owner},
        {QStringLiteral("kCGWindowNumber"), qint64(pid * 10)},
        {QStringLiteral("kCGWindowAlpha"), 1.0},
    };
    // An invalid name leaves the key out altogether, which stands for a window that has no name
    // entry.
    if (name.isValid()) {
        info.insert(QStringLiteral("kCGWindowName"), name);
    }
    return info;
}

class WindowListTest : public ::testing::Test {
protected:
    void SetUp() override {
        workspace = std::make_shared<FakeWorkspace>();
        windowList = std::make_shared<FakeWindowList>();
        browser = std::make_shared<FakeBrowserUrlSource>();
        setContextServices({workspace, nullptr, windowList, browser});
    }
    // The services are shared by the whole process, so they are cleared to keep these fakes from
    // reaching the next test.
    void TearDown() override { setContextServices({}); }

    std::shared_ptr<FakeWorkspace> workspace;
    std::shared_ptr<FakeWindowList> windowList;
    std::shared_ptr<FakeBrowserUrlSource> browser;
};

TEST_F(WindowListTest, RecordsOfTheOnScreenWindowsInListOrder) {
    QVariantMap broken = windowInfo(3, QStringLiteral("Broken"), {});
    broken.remove(QStringLiteral("kCGWindowOwnerName"));
    QVariantMap textLayer = windowInfo(4, QStringLiteral("Odd"), {});
    // The layer is text here instead of a number. It could be converted, but a value of the wrong
    // type counts as missing and the window is dropped.
    textLayer.insert(QStringLiteral("kCGWindowLayer"), QStringLiteral("0"));
    // Two of the four entries are unusable, which gives the two messages below. The name of the
    // Terminal window is a number, but since a name is optional the record is kept without one.
    windowList->windows =
        QList<QVariantMap>{windowInfo(1, QStringLiteral("Editor"), QStringLiteral("notes.txt")), broken,
                           textLayer, windowInfo(2, QStringLiteral("Terminal"), QVariant(5))};
    CaptureStdout();
    const auto windows = CGWindow::onScreenWindows();
    EXPECT_EQ(GetCapturedStdout(), "Failed to build a Window because of missing properties.\n"
                                   "Failed to build a Window because of missing properties.\n");
    // A single entry also shows that the list was requested once for the call.
    EXPECT_EQ(windowList->requestedOptions, QList<quint32>{0x11});
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].ownerName, QStringLiteral("Editor"));
    EXPECT_EQ(windows[0].windowName, QStringLiteral("notes.txt"));
    EXPECT_EQ(windows[0].frame, QRectF(10, 20, 300, 200));
    EXPECT_EQ(windows[0].pid, 1);
    EXPECT_EQ(windows[0].rawInfo.value(QStringLiteral("kCGWindowNumber")).toLongLong(), 10);
    EXPECT_EQ(windows[1].ownerName, QStringLiteral("Terminal"));
    EXPECT_FALSE(windows[1].windowName);

    // This stands for a window list that could not be obtained, as opposed to an empty one, and it
    // must also give no windows.
    windowList->windows.reset();
    EXPECT_TRUE(CGWindow::onScreenWindows().empty());
}

TEST_F(WindowListTest, MenubarWindows) {
    const struct {
        const char* owner;
        QVariant name;
        bool menubar;
    } cases[] = {
        {"Window Server", QStringLiteral("Menubar"), true},
        {"Window Server", QStringLiteral("Dock"), false},
        {"Window Server", QVariant(), false},
        {"Editor", QStringLiteral("Menubar"), false},
    };
    // Owner and name must both match, so a Menubar window of another application does not count,
    // nor does a nameless window of the Window Server.
    for (const auto& c : cases) {
        const auto window = CGWindow::fromInfo(windowInfo(1, QLatin1String(c.owner), c.name));
        ASSERT_TRUE(window);
        EXPECT_EQ(window->isMenubarWindow(), c.menubar) << c.owner;
    }
}

TEST_F(WindowListTest, WindowReports) {
    workspace->applications[1] =
        RunningApplication{1, QStringLiteral("Chromium"), QStringLiteral("org.chromium.Chromium"),
                           QStringLiteral("/usr/share/applications/chromium.desktop")};
    // This application has neither bundle id nor path. Its report still has the bundleId member,
    // as an empty string.
    workspace->applications[2] = RunningApplication{2, QStringLiteral("Editor"), std::nullopt, std::nullopt};
    browser->address = QStringLiteral("http://127.0.0.1:8080/page");
    QVariantMap transparent = windowInfo(2, QStringLiteral("Editor"), QStringLiteral("hidden"));
    transparent.insert(QStringLiteral("kCGWindowAlpha"), 0.0);
    // Two of these five windows are reported. The second is fully transparent, the third is only
    // 49 points wide, and process 9 is not among the running applications. The last has no name
    // and is reported with an empty title.
    windowList->windows = QList<QVariantMap>{
        windowInfo(1, QStringLiteral("Chromium"), QStringLiteral("Page")),
        transparent,
        windowInfo(2, QStringLiteral("Editor"), {}, QRectF(0, 0, 49, 300)),
        windowInfo(9, QStringLiteral("Unknown"), QStringLiteral("gone")),
        windowInfo(2, QStringLiteral("Editor"), {}),
    };
    const auto reports = allWindowsInformation();
    ASSERT_EQ(reports.size(), 2u);
    // Comparing the dumped text fixes the order of the members and the decimals in the bounds,
    // which a comparison of JSON values could miss.
    EXPECT_EQ(
        reports[0].dump(),
        R"({"platform":"linux","title":"Page","id":10,"bounds":{"x":10.0,"y":20.0,"width":300.0,"height":200.0},)"
        R"("owner":{"name":"Chromium","processId":1,"bundleId":"org.chromium.Chromium",)"
        R"("path":"/usr/share/applications/chromium.desktop"},"memoryUsage":0,)"
        R"("url":"http://127.0.0.1:8080/page"})");
    EXPECT_EQ(reports[1]["title"], "");
    EXPECT_EQ(reports[1]["owner"]["bundleId"], "");
    EXPECT_FALSE(reports[1].contains("url"));

    // No application is in front yet, so there is nothing to report.
    EXPECT_FALSE(activeWindowInformation());
    workspace->frontmost = workspace->applications[2];
    const auto active = activeWindowInformation();
    // The last Editor window was good enough for the full list above, but the search for the
    // active window does not go on to it.
    EXPECT_FALSE(active) << "the first window of the front application is too small to report";
    workspace->frontmost = workspace->applications[1];
    ASSERT_TRUE(activeWindowInformation());
    EXPECT_EQ((*activeWindowInformation())["id"], 10);
}

TEST_F(WindowListTest, ScreenPermissionAndScript) {
    EXPECT_TRUE(hasScreenRecordingPermission());
    windowList->screenCapture = false;
    EXPECT_FALSE(hasScreenRecordingPermission());
    // The script is compared as text and is not run.
    EXPECT_EQ(systemEventsWindowTitlesScript(),
              QStringLiteral(
                  "tell application \"System Events\" to get the title of every window of every process"));
    EXPECT_EQ(jsonString(nlohmann::ordered_json{{"a", 1}}), QStringLiteral("{\"a\":1}"));
}

} // namespace
