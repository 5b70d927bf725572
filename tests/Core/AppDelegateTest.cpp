/*
 * Launches an AppDelegate on fake and recording services and checks the visible result, then
 * destroys it and checks that the shared workspace is gone. The services move into the delegate,
 * so the test keeps its own pointers to those it inspects. The inner block sets the delegate's
 * lifetime.
 */
#include "Core/AppDelegate.h"

#include "Context/ContextServices.h"
#include "Core/AppSwitches.h"
#include "support/FakeAudioBackend.h"
#include "support/FakeWorkspace.h"
#include "support/RecordingAlertPresenter.h"
#include "support/RecordingCrashReporter.h"
#include "support/RecordingStatusItem.h"
#include "support/RecordingSystemLog.h"

#include <QAction>
#include <gtest/gtest.h>

namespace {

TEST(AppDelegate, LaunchShowsTheStatusItemWithItsMenu) {
    // A value left by an earlier run would turn this into a later launch, and the check on the
    // crash reporter depends on a first one.
    UserDefaults::standard().removeValue(AppSwitches::hasLaunchedBefore.name());
    auto reporter = std::make_shared<RecordingCrashReporter>();
    auto statusItem = std::make_unique<RecordingStatusItem>();
    // The item must be shown at launch even when no status area is available yet.
    statusItem->setStatusAreaAvailable(false);
    // The pointer is taken before ownership moves away and is used only while the delegate is
    // alive.
    RecordingStatusItem* item = statusItem.get();
    auto workspace = std::make_shared<FakeWorkspace>();
    {
        PlatformServices services;
        services.systemLog = std::make_shared<RecordingSystemLog>();
        services.alertPresenter = std::make_shared<RecordingAlertPresenter>();
        services.crashReporter = reporter;
        services.statusItem = std::move(statusItem);
        services.audioBackend = std::make_shared<FakeAudioBackend>();
        services.workspace = workspace;
        AppDelegate delegate(std::move(services));
        delegate.applicationDidFinishLaunching();
        EXPECT_EQ(sharedWorkspace(), workspace);

        EXPECT_TRUE(item->shown());
        EXPECT_FALSE(item->icon().isNull());
        ASSERT_EQ(item->menu(), &delegate.menu());
        QStringList titles;
        for (const QAction* action : delegate.menu().actions()) {
            titles << action->text();
        }
        EXPECT_TRUE(titles.contains(QStringLiteral("Quit"))) << titles.join(u',').toStdString();
        EXPECT_TRUE(AppSwitches::hasLaunchedBefore.read());
        EXPECT_FALSE(reporter->isStarted()) << "error logging is off on a first launch";
    }
    // The test still holds the workspace itself, so an empty result means that the shared
    // reference was cleared, not that the object happened to expire.
    EXPECT_FALSE(sharedWorkspace()) << "the delegate takes its services with it";
}

} // namespace
