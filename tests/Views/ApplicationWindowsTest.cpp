/*
 * Checks how long the objects handed out by ApplicationWindows live, against a delegate that
 * AppDelegateRig has launched. The recording, settings, history and download windows come back as
 * the same object on a second request, whereas a closed file panel or onboarding window is gone
 * and the next request makes a new one. The tests compare pointers for this and send the deferred
 * deletes themselves, since no event loop runs between their steps. The cancel test also drives a
 * real recording through shortcuts, with the fixture's windows lent to the delegate for its
 * duration.
 */
#include "Views/ApplicationWindows.h"

#include "App/KeyboardManager.h"
#include "App/WhisperState.h"
#include "Core/AppSwitches.h"
#include "Core/TimeUtilities.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Views/History/HistoryWindow.h"
#include "Views/Onboarding/AccessibilityPage.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Onboarding/OnboardingWindow.h"
#include "Views/Recording/RecordingWindow.h"
#include "Views/Settings/SettingsWindow.h"
#include "support/AppDelegateRig.h"
#include "support/DictationRig.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <atomic>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        // Written before launch, so that the launch already finds onboarding completed.
        AppSwitches::completedOnboarding.write(true);
        rig.launch();
    }
    AppDelegateRig rig;
    // Declared after the rig because it is built from the rig's delegate; being destroyed in the
    // reverse order, the windows go while that delegate still exists.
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
    // One child that accepts focus would be enough for a click to pull the keyboard into this
    // window, so the policy is checked on every descendant and not just on the window.
    for (const QWidget* child : window->findChildren<QWidget*>()) {
        EXPECT_EQ(child->focusPolicy(), Qt::NoFocus) << child->metaObject()->className();
    }

    EXPECT_TRUE(windows.hideRecordingWindow());
    EXPECT_FALSE(window->isVisible());
    // The argument differs from the first call's on purpose: true went in first, and
    // showChangeMode() must still say true afterwards.
    windows.showRecordingWindow(false);
    EXPECT_EQ(windows.recordingWindow(), window) << "kept for the process";
    EXPECT_TRUE(window->showChangeMode()) << "the first call's flag stays";
}

TEST_F(Windows, HistorySettingsAndEachModelsDownloadWindowAreReused) {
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
    // The pointer taken before the close is compared and used again, so closing the history window
    // may hide it but must not delete it.
    windows.openHistoryWindow();
    EXPECT_EQ(windows.historyWindow(), history);
    EXPECT_TRUE(history->isVisible());

    const Model model = rig.delegate->modeManager().getVoiceModel();
    windows.showModelDownloadWindow(model);
    QWidget* first = windows.downloadWindow();
    windows.showModelDownloadWindow(model);
    EXPECT_EQ(windows.downloadWindow(), first);
    EXPECT_EQ(windows.downloadWindow()->windowTitle(), QStringLiteral("Download model"));
}

TEST_F(Windows, OneOpenPanelAtATime) {
    QStringList chosen;
    windows.showOpenPanel([&](const QString& path) { chosen << path; });
    QFileDialog* panel = windows.openPanel();
    ASSERT_NE(panel, nullptr);
    // The prefix would show which callback ran. While a panel is open the second request gets that
    // same panel back.
    windows.showOpenPanel([&](const QString& path) { chosen << QStringLiteral("second: ") + path; });
    EXPECT_EQ(windows.openPanel(), panel);

    panel->reject();
    panel->close();
    QApplication::processEvents();
    // A deferred delete posted outside a running event loop is not delivered by processEvents(),
    // so it is sent here by type; otherwise openPanel() could still return the cancelled panel.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(windows.openPanel(), nullptr) << "a cancelled panel is gone";
    EXPECT_TRUE(chosen.isEmpty());

    windows.showOpenPanel([&](const QString& path) { chosen << path; });
    ASSERT_NE(windows.openPanel(), nullptr);
    // Emitting the dialog's own signal stands for the user's pick, so no file has to exist. The
    // list must then hold the bare path exactly once.
    Q_EMIT windows.openPanel()->fileSelected(QStringLiteral("/tmp/talk.wav"));
    EXPECT_EQ(chosen, QStringList{QStringLiteral("/tmp/talk.wav")});
}

TEST_F(Windows, TheFilePanelOffersAudioFilesFromTheHomeFolderThenTheLastFolderUsed) {
    QStringList chosen;
    windows.showOpenPanel([&](const QString& path) { chosen << path; });
    QFileDialog* panel = windows.openPanel();
    ASSERT_NE(panel, nullptr);
    // Canonical paths are compared so that a home folder reached through a symbolic link still
    // counts as the same folder.
    EXPECT_EQ(QDir(panel->directory()).canonicalPath(), QDir::home().canonicalPath());
    // An assertion rather than an expectation, because front() below needs a filter to be there.
    ASSERT_EQ(panel->nameFilters().size(), 1) << "no \"All Files\"";
    const QString filter = panel->nameFilters().front();
    for (const char* pattern : {"*.wav", "*.WAV", "*.flac", "*.mp3", "*.ogg", "*.opus", "*.aiff"}) {
        EXPECT_TRUE(filter.contains(QLatin1String(pattern))) << pattern << " " << filter.toStdString();
    }
    EXPECT_FALSE(filter.contains(QLatin1String("*.raw"))) << "data without a header is not a recording";

    const QString talks = QDir::home().filePath(QStringLiteral("talks"));
    // The folder has to exist, as canonicalPath() returns an empty string for a missing one. The
    // file monday.wav is never created: only its folder matters to the next panel.
    ASSERT_TRUE(QDir().mkpath(talks));
    Q_EMIT panel->fileSelected(QDir(talks).filePath(QStringLiteral("monday.wav")));
    panel->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(chosen.size(), 1);

    windows.showOpenPanel([&](const QString& path) { chosen << path; });
    ASSERT_NE(windows.openPanel(), nullptr);
    EXPECT_EQ(QDir(windows.openPanel()->directory()).canonicalPath(), QDir(talks).canonicalPath());
}

TEST_F(Windows, TheCancelConfirmationTakesReturnAndEscLikeADialog) {
    // The recording below needs the voice model of the current mode to be installed, so a failure
    // here ends the test.
    ASSERT_TRUE(DictationRig::installWhisperModel(rig.delegate->modeManager().getVoiceModel()));
    rig.delegate->setWindows(&windows);
    WhisperState& state = *rig.delegate->whisperState();
    std::atomic<qint64> offset = 0;
    // The clock is real time plus an offset, which lets the test make the recording older without
    // waiting. The offset is atomic so that the clock may be read from another thread.
    state.setClock([&] { return currentTimeMillis() + offset.load(); });
    const auto waitForState = [&](RecordingState wanted) {
        return TestEnvironment::waitUntil([&] { return state.currentState() == wanted; }, 60s);
    };
    rig.shortcuts->press(ShortcutName::toggleRecording);
    ASSERT_TRUE(waitForState(RecordingState::recording));
    rig.settle();
    // In milliseconds: the recording now counts as at least 31 s old, an age at which Esc is
    // expected to ask before it cancels.
    offset = 31000;

    // Esc asks first, and Esc again lets the recording go on.
    rig.shortcuts->press(ShortcutName::cancelRecording);
    rig.settle();
    ASSERT_EQ(rig.delegate->applicationState().displayState(),
              ApplicationState::DisplayState::cancelRecording);
    rig.shortcuts->press(ShortcutName::cancelRecording);
    rig.settle();
    EXPECT_EQ(rig.delegate->applicationState().displayState(), std::nullopt);
    EXPECT_EQ(state.currentState(), RecordingState::recording);

    // Return confirms: the recording is cancelled.
    rig.shortcuts->press(ShortcutName::cancelRecording);
    rig.settle();
    // Return is bound only while the question is open: the shortcut is enabled here and must be
    // off again once the recording is cancelled.
    ASSERT_TRUE(rig.shortcuts->isEnabled(ShortcutName::actionSubmit));
    rig.shortcuts->press(ShortcutName::actionSubmit);
    ASSERT_TRUE(waitForState(RecordingState::ready));
    EXPECT_FALSE(windows.recordingWindow()->isVisible());
    EXPECT_FALSE(rig.shortcuts->isEnabled(ShortcutName::actionSubmit));
    // The fixture's windows are destroyed before the rig, so the delegate gets the rig's own back
    // and keeps no pointer to a dead object.
    rig.delegate->setWindows(&rig.windows);
}

TEST_F(Windows, OneOnboardingWindowAtATimeStartingAtTheFirstPage) {
    windows.showOnboardingWindow();
    OnboardingWindow* window = windows.onboardingWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Welcome to parlavinetto"));
    EXPECT_NE(qobject_cast<AccessibilityPage*>(window->view()->page()), nullptr);
    EXPECT_GE(window->width(), OnboardingView::contentWidth) << "the whole page width is visible";
    // Moves on from the accessibility page to the language page. If showing the window again
    // rebuilt or reset it, the selected tab below would be accessibility.
    window->view()->flow().nextPage();
    windows.showOnboardingWindow();
    EXPECT_EQ(windows.onboardingWindow(), window);
    EXPECT_EQ(window->view()->flow().selectedTab(), OnboardingFlow::language) << "brought forward as it was";

    LogCapture log;
    window->close();
    // Closing only schedules the deletion. Once it is delivered onboardingWindow() must be null,
    // and `window` may no longer be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(log.contains(QStringLiteral("Closing window Welcome to parlavinetto")));
    EXPECT_EQ(windows.onboardingWindow(), nullptr);
    windows.showOnboardingWindow();
    ASSERT_NE(windows.onboardingWindow(), nullptr);
    EXPECT_EQ(windows.onboardingWindow()->view()->flow().selectedTab(), OnboardingFlow::accessibility)
        << "a new window starts again";
}

} // namespace
