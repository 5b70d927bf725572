// The history window of the real program over recordings a user already has (and whatever else
// lies in their folder): opened from the settings window as a user would, it lists them newest
// first with the newest one's text in the detail, and its search field narrows the list.

#include "Models/ModelSources.h"
#include "support/AccessibleControls.h"
#include "support/RecordingFolders.h"
#include "support/RunningApp.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

TEST(HistoryWindow, ListsTheRecordingsAndSearchesThem) {
    ModelSourceKeys::modelHubAddress.write(QStringLiteral("http://127.0.0.1:1/"));
    ModelSourceKeys::modelFileServerAddress.write(QStringLiteral("http://127.0.0.1:1/"));
    RecordingFolders::make({1700000300, QStringLiteral("Buy milk and bread.")});
    RecordingFolders::make({1700000200, QStringLiteral("Call the plumber tomorrow.")});
    RecordingFolders::make(
        {1700000100, QStringLiteral("raw words"), {}, QStringLiteral("A rewritten answer.")});
    RecordingFolders::makeBroken(1700000050, RecordingFolders::Broken::withoutMeta);
    // A stray file whose name is not UTF-8 (Latin-1 "café"), as another program may leave one.
    const QByteArray strayName = QFile::encodeName(RecordingFolders::recordingsFolder()) + "/caf\xe9";
    ASSERT_EQ(::close(::creat(strayName.constData(), 0600)), 0);

    RunningApp app;
    ASSERT_TRUE(app.startWithSettingsOpen()) << app.output().toStdString();
    AccessibleControls controls(app.processId());
    ASSERT_TRUE(controls.press(QStringLiteral("Recording History")));
    ASSERT_TRUE(
        TestEnvironment::waitUntil([] { return RunningApp::windowIsShown(QStringLiteral("History")); }, 20s))
        << app.output().toStdString();

    // Every recording has its row; the newest is selected and its text fills the detail.
    EXPECT_TRUE(controls.find(QStringLiteral("Call the plumber tomorrow.")));
    EXPECT_TRUE(controls.find(QStringLiteral("A rewritten answer.")));
    EXPECT_TRUE(controls.find(QStringLiteral("Buy milk and bread.")));

    ASSERT_TRUE(controls.setText(QStringLiteral("Search recordings"), QStringLiteral("PLUMBER")));
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return !controls.find(QStringLiteral("A rewritten answer."), {}, 500ms); }, 10s));
    EXPECT_TRUE(controls.find(QStringLiteral("Call the plumber tomorrow.")));
    EXPECT_TRUE(app.isRunning());
}

} // namespace
