// The local live loop during a real recording: espeak-ng speech played into the test session's
// sound server is recorded from its virtual microphone, cut into runs by the energy steps and
// transcribed by whisper.cpp (the generated test model) while the recording goes on.

#include "Audio/AudioManager.h"
#include "Core/AppEvents.h"
#include "Models/Model.h"
#include "Platform/linux/PulseAudioBackend.h"
#include "support/DictationRig.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Has espeak-ng write the text as a WAV file in the test's home folder and returns its path, or an
// empty string on failure. The file name is fixed, so a second call replaces the first recording.
QString speechFile(const QString& text) {
    const QString path = QDir(TestEnvironment::home()).filePath(QStringLiteral("live-speech.wav"));
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("150"),
                  QStringLiteral("-w"), path, text});
    // waitForFinished is also false when the program could not be started, so a missing espeak-ng
    // ends here too.
    if (!espeak.waitForFinished(30000) || espeak.exitCode() != 0) {
        return {};
    }
    return path;
}

} // namespace

TEST(LiveTranscriptionIntegrationTest, TheLocalLoopShowsTextWhileTheSpeechPlays) {
    if (QStandardPaths::findExecutable(QStringLiteral("paplay")).isEmpty()) {
        GTEST_SKIP() << "paplay is not installed";
    }
    const QString speech = speechFile(QStringLiteral("Please write this sentence down for me. Then pause for "
                                                     "a moment. And write one more line after it."));
    ASSERT_FALSE(speech.isEmpty()) << "espeak-ng failed";

    // With the default device switched off, the selected ID decides what is recorded. Both are
    // written before the rig is built.
    AudioSettings::useDefaultAudioDevice.write(false);
    AudioSettings::selectedDeviceID.write(QStringLiteral("virtmic"));
    ASSERT_TRUE(DictationRig::installWhisperModel(Model::small()));
    DictationRig rig(std::make_shared<PulseAudioBackend>());
    if (!rig.backend->recordingAllowed()) {
        GTEST_SKIP() << "no sound server in this session";
    }
    Mode mode;
    mode.voiceModelID = Model::small().id;
    mode.realtimeOutput = true;
    rig.modeManager->setMode(mode);
    rig.settle();
    // The result is not looked at here; the next line reports a timeout with a clearer message.
    TestEnvironment::waitUntil([&] { return rig.audioManager->getSelectedDevice().has_value(); });
    ASSERT_TRUE(rig.audioManager->getSelectedDevice()) << "the virtual microphone is missing";

    int updates = 0;
    // The observation has to stay in scope for the whole recording, or updates are no longer
    // counted.
    Observation observed =
        observeNotificationScoped(AppEvent::realtimeTextUpdate, [&](const QVariant&) { ++updates; });
    // An ASSERT inside the lambda leaves only the lambda, so the outer one checks separately that
    // the background run finished.
    ASSERT_TRUE(rig.runInBackground([&] { ASSERT_TRUE(rig.whisperState->loadModel()); }));
    ASSERT_TRUE(rig.start());

    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=micfeed"), speech});
    // Text appears while the speech is still playing or in the pause right after it.
    QStringList shownWhileRecording;
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] {
            // Keeps the latest text that was not empty, so text that is cleared before playback
            // ends still counts.
            if (!rig.whisperState->realtimeText().isEmpty()) {
                shownWhileRecording = rig.whisperState->realtimeText();
            }
            return !shownWhileRecording.isEmpty() && player.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(150)));
    EXPECT_EQ(player.exitCode(), 0);
    // Still recording at this point, so the text came from the live loop and not from the
    // transcription that follows the stop.
    EXPECT_EQ(rig.whisperState->currentState(), RecordingState::recording);
    EXPECT_FALSE(shownWhileRecording.join(QString()).trimmed().isEmpty())
        << shownWhileRecording.join(u'|').toStdString();
    EXPECT_GT(updates, 0);

    rig.whisperState->stopRecording();
    // Waits for the final transcription, so the rig is not torn down while it runs.
    ASSERT_TRUE(rig.waitForCompletions(1, std::chrono::seconds(240)));
}
