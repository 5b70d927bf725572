// A dictation through the real global shortcut: xdotool presses Ctrl+Alt+Space on the shared
// display, the application records the session's microphone while speech is played into it, and
// the status image follows ready, recording, processing and complete.

#include "Core/AppSwitches.h"
#include "Models/ModelManager.h"
#include "support/DictationRig.h"
#include "support/RunningApp.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Drives one dictation from outside the program and follows it in the log. The onboarding switch
// and the voice model are put in place before the application starts, then the same key chord is
// pressed twice: the first press has to lead to the recording image, the second to working and
// complete. The log line for the recording image is awaited before speech is played and the second
// press follows, because what the chord does depends on the state the application is in.
bool pressShortcut() {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                              QStringLiteral("ctrl+alt+space")});
    // A program that cannot be started or takes over ten seconds makes waitForFinished false, so
    // the exit code is read only from a finished run.
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

TEST(DesktopKeyboardDictation, TheShortcutRunsADictationAndTheStatusImageFollows) {
    AppSwitches::completedOnboarding.write(true);
    const auto small = ModelManager().getVoiceModel(QStringLiteral("small"));
    ASSERT_TRUE(small);
    ASSERT_TRUE(DictationRig::installWhisperModel(*small));
    const QString speech = DictationRig::writeAudioFile(
        SpeechSamples::padded(SpeechSamples::spoken(QStringLiteral("hello from the test")), 0.3, 0.3),
        QStringLiteral("speech.wav"));

    RunningApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForLine(RunningApp::loggedLine(QStringLiteral("Launch finished")), 60s))
        << app.output().toStdString();
    EXPECT_TRUE(app.waitForLine(RunningApp::loggedLine(QStringLiteral("Status image Icon")), 20s))
        << "ready shows the idle image";

    // The input devices are listed shortly after launching; a press before that finds none.
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return app.output().contains(QStringLiteral("Updating to default device")); }, 30s))
        << app.output().toStdString();

    ASSERT_TRUE(pressShortcut());
    ASSERT_TRUE(
        app.waitForSequence({RunningApp::loggedLine(QStringLiteral("Toggle recording keydown handler")),
                             RunningApp::loggedLine(QStringLiteral("Status image IconLoading")),
                             RunningApp::loggedLine(QStringLiteral("Status image IconRecording"))},
                            120s))
        << app.output().toStdString();
    // With no speech file the test still records and completes, only without playback; the
    // transcribed text is not checked here.
    if (!speech.isEmpty()) {
        QProcess play;
        // Waiting for paplay to end keeps the second press from cutting the recording off in the
        // middle of the speech.
        play.start(QStringLiteral("paplay"), {QStringLiteral("--device=micfeed"), speech});
        play.waitForFinished(20000);
    }
    ASSERT_TRUE(pressShortcut());
    EXPECT_TRUE(app.waitForSequence({RunningApp::loggedLine(QStringLiteral("Status image IconRecording")),
                                     RunningApp::loggedLine(QStringLiteral("Status image IconWorking")),
                                     RunningApp::loggedLine(QStringLiteral("Status image IconComplete"))},
                                    300s))
        << app.output().toStdString();
}

} // namespace
