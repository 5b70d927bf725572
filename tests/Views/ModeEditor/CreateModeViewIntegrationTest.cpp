// The create-mode sheet on the test session's display: the window manager's close (Alt+F4 under
// openbox) only asks the owner to hide the sheet, which stays open until the owner closes it.

#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Views/ModeEditor/CreateModeView.h"
#include "support/DesktopSession.h"
#include "support/ScriptedAxManager.h"
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(CreateModeViewOnTheDesktop, TheWindowManagersCloseOnlyAsksToHide) {
    if (qgetenv("DISPLAY").isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs the X display of the test session";
    }
    ModelManager models;
    ScriptedAxManager ax;
    ModeManager modes(models, ax, nullptr);
    CreateModeView sheet(modes);
    QSignalSpy hide(&sheet, &CreateModeView::hideRequested);
    QSignalSpy submitted(&sheet, &CreateModeView::submitted);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));

    ASSERT_TRUE(DesktopSession::pressKeys(QStringLiteral("alt+F4")));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return hide.count() == 1; }, 10s));
    TestEnvironment::waitUntil([] { return false; }, 200ms);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(submitted.count(), 0);

    sheet.close();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(hide.count(), 1);
}

} // namespace
