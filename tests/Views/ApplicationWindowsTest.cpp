#include "Views/ApplicationWindows.h"

#include "Core/AppSwitches.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Views/Recording/RecordingWindow.h"
#include "Views/Settings/SettingsWindow.h"
#include "support/AppDelegateRig.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <QCloseEvent>
#include <gtest/gtest.h>

namespace {

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        AppSwitches::completedOnboarding.write(true);
        rig.launch();
    }
    AppDelegateRig rig;
    ApplicationWindows windows{*rig.delegate};
};

TEST_F(Windows, TheRecordingWindowFloatsWithoutTakingTheFocusAndIsMadeOnce) {
    windows.showRecordingWindow(true);
    RecordingWindow* window = windows.recordingWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(window->focusPolicy(), Qt::NoFocus);
    for (const QWidget* child : window->findChildren<QWidget*>()) {
        EXPECT_EQ(child->focusPolicy(), Qt::NoFocus) << child->metaObject()->className();
    }

    EXPECT_TRUE(windows.hideRecordingWindow());
    EXPECT_FALSE(window->isVisible());
    windows.showRecordingWindow(false);
    EXPECT_EQ(windows.recordingWindow(), window) << "kept for the process";
    EXPECT_TRUE(window->showChangeMode()) << "the first call's flag stays";
}

TEST_F(Windows, HistoryAndSettingsAreReusedAndDownloadsAreNew) {
    windows.openSettingsWindow();
    QWidget* settings = windows.settingsWindow();
    windows.openSettingsWindow();
    EXPECT_EQ(windows.settingsWindow(), settings);
    EXPECT_EQ(settings->windowTitle(), QStringLiteral("Settings"));

    windows.openHistoryWindow();
    QWidget* history = windows.historyWindow();
    LogCapture log;
    history->close();
    EXPECT_TRUE(log.contains(QStringLiteral("History window close")));
    windows.openHistoryWindow();
    EXPECT_EQ(windows.historyWindow(), history);
    EXPECT_TRUE(history->isVisible());

    const Model model = rig.delegate->modeManager().getVoiceModel();
    windows.showModelDownloadWindow(model);
    QWidget* first = windows.downloadWindow();
    windows.showModelDownloadWindow(model);
    EXPECT_NE(windows.downloadWindow(), first);
    EXPECT_EQ(windows.downloadWindow()->windowTitle(), QStringLiteral("Download model"));
}

TEST_F(Windows, OneOpenPanelAtATime) {
    QStringList chosen;
    windows.showOpenPanel([&](const QString& path) { chosen << path; });
    QFileDialog* panel = windows.openPanel();
    ASSERT_NE(panel, nullptr);
    windows.showOpenPanel([&](const QString& path) { chosen << QStringLiteral("second: ") + path; });
    EXPECT_EQ(windows.openPanel(), panel);

    panel->reject();
    panel->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(windows.openPanel(), nullptr) << "a cancelled panel is gone";
    EXPECT_TRUE(chosen.isEmpty());

    windows.showOpenPanel([&](const QString& path) { chosen << path; });
    ASSERT_NE(windows.openPanel(), nullptr);
    Q_EMIT windows.openPanel()->fileSelected(QStringLiteral("/tmp/talk.wav"));
    EXPECT_EQ(chosen, QStringList{QStringLiteral("/tmp/talk.wav")});
}

} // namespace
