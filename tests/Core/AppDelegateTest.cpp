#include "Core/AppDelegate.h"

#include "Core/AppSwitches.h"
#include "support/FakeAudioBackend.h"
#include "support/RecordingAlertPresenter.h"
#include "support/RecordingCrashReporter.h"
#include "support/RecordingStatusItem.h"
#include "support/RecordingSystemLog.h"

#include <QAction>
#include <gtest/gtest.h>

namespace {

TEST(AppDelegate, LaunchShowsTheStatusItemWithItsMenu) {
    UserDefaults::standard().removeValue(AppSwitches::hasLaunchedBefore.name());
    auto reporter = std::make_shared<RecordingCrashReporter>();
    auto statusItem = std::make_unique<RecordingStatusItem>();
    statusItem->setStatusAreaAvailable(false);
    RecordingStatusItem* item = statusItem.get();
    {
        AppDelegate delegate(PlatformServices{std::make_shared<RecordingSystemLog>(),
                                              std::make_shared<RecordingAlertPresenter>(), reporter,
                                              std::move(statusItem), nullptr, nullptr,
                                              std::make_shared<FakeAudioBackend>()});
        delegate.applicationDidFinishLaunching();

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
}

} // namespace
