// The real application under the session's display, status area and sound server: a second
// start hands URLs and files to the running instance, the settings open, a dictation toggled by
// URL runs with the status image following it, and a WAV file given by path is transcribed
// into its result files.

#include "Core/AppSwitches.h"
#include "Core/WavEncoding.h"
#include "Models/ModelManager.h"
#include "support/DictationRig.h"
#include "support/RunningApp.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(RunningApplication, URLsAndFilesReachTheRunningInstance) {
    AppSwitches::completedOnboarding.write(true);
    const auto small = ModelManager().getVoiceModel(QStringLiteral("small"));
    ASSERT_TRUE(small);
    ASSERT_TRUE(DictationRig::installWhisperModel(*small));

    RunningApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForLine(RunningApp::loggedLine(QStringLiteral("Launch finished")), 60s))
        << app.output().toStdString();
    EXPECT_FALSE(app.output().contains(QStringLiteral("No status area is running")));

    EXPECT_EQ(app.runAgain({QStringLiteral("parlavinetto://settings")}), 0);
    EXPECT_TRUE(app.waitForLine(QStringLiteral("INFO: Deeplink: Opening settings"), 20s) ||
                app.waitForLine(RunningApp::loggedLine(QStringLiteral("Deeplink: Opening settings")), 1s))
        << app.output().toStdString();
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [] { return RunningApp::windowIsShown(QStringLiteral("Settings")); }, 20s));

    // Toggled by URL: the model loads, it records, and a second URL stops it.
    EXPECT_EQ(app.runAgain({QStringLiteral("parlavinetto://record")}), 0);
    ASSERT_TRUE(app.waitForSequence({RunningApp::loggedLine(QStringLiteral("Deeplink: Toggling record")),
                                     RunningApp::loggedLine(QStringLiteral("Status image IconLoading")),
                                     RunningApp::loggedLine(QStringLiteral("Status image IconRecording"))},
                                    120s))
        << app.output().toStdString();
    TestEnvironment::waitUntil([] { return false; }, 1500ms);
    EXPECT_EQ(app.runAgain({QStringLiteral("parlavinetto://record")}), 0);
    ASSERT_TRUE(app.waitForSequence({RunningApp::loggedLine(QStringLiteral("Status image IconRecording")),
                                     RunningApp::loggedLine(QStringLiteral("Status image IconWorking")),
                                     RunningApp::loggedLine(QStringLiteral("Status image IconComplete"))},
                                    300s))
        << app.output().toStdString();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RunningApp::finishedRecordings().size() == 1; }, 30s));

    // A WAV file named by a path relative to the second start's folder.
    const QString audio =
        DictationRig::writeAudioFile(SpeechSamples::tone(1.0, 440.0, 0.3f), QStringLiteral("talk.wav"));
    ASSERT_FALSE(audio.isEmpty());
    EXPECT_EQ(app.runAgain({QStringLiteral("talk.wav")}, TestEnvironment::home()), 0);
    EXPECT_TRUE(TestEnvironment::waitUntil([] { return RunningApp::finishedRecordings().size() == 2; }, 300s))
        << app.output().toStdString();
    EXPECT_TRUE(app.isRunning());
}

} // namespace
