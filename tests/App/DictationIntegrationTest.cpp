// One dictation end to end, without any window: speech played into the test session's sound
// server is recorded from its virtual microphone, transcribed by whisper.cpp (the generated test
// model) and left in a new recordings folder.

#include "Audio/AudioManager.h"
#include "Audio/Recorder.h"
#include "Core/AudioDuration.h"
#include "Models/Model.h"
#include "Platform/linux/PulseAudioBackend.h"
#include "support/DictationRig.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// A file that cannot be opened reads as empty bytes, so a missing meta.json shows up below as JSON
// that is not an object.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// espeak-ng's sentence as a WAV file; empty when the tool is missing.
QString speechFile(const QString& text) {
    const QString path = QDir(TestEnvironment::home()).filePath(QStringLiteral("speech.wav"));
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("150"),
                  QStringLiteral("-w"), path, text});
    // False on a timeout, and also when the program could not be started, so a machine without
    // espeak-ng takes this branch as well.
    if (!espeak.waitForFinished(30000) || espeak.exitCode() != 0) {
        return {};
    }
    return path;
}

// Neither the wait's result nor the exit code is looked at: a failure shows as empty output. For
// load-module the output is the new module's index, trimmed of its newline so that it can be
// passed back to unload-module.
QString pactl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A microphone of this test's own (a sink to play into and a source that records its monitor),
// so that tests running at the same time do not hear each other.
struct PrivateMicrophone {
    // The members initialise in this order, and it matters: the names come before the modules that
    // use them, and the sink before the source, whose master is the sink's monitor. The process id
    // keeps the names of parallel test processes apart.
    QString feed = QStringLiteral("dictation_feed_%1").arg(QCoreApplication::applicationPid());
    QString source = QStringLiteral("dictation_mic_%1").arg(QCoreApplication::applicationPid());
    QString sinkModule = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                QStringLiteral("sink_name=") + feed});
    QString sourceModule = pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                                  QStringLiteral("source_name=") + source,
                                  QStringLiteral("master=") + feed + QStringLiteral(".monitor")});
    // Unloads in reverse order of loading, since the source reads from the sink's monitor.
    ~PrivateMicrophone() {
        pactl({QStringLiteral("unload-module"), sourceModule});
        pactl({QStringLiteral("unload-module"), sinkModule});
    }
};

} // namespace

TEST(DictationIntegrationTest, SpeechIntoTheMicrophoneEndsAsAFinishedRecording) {
    if (QStandardPaths::findExecutable(QStringLiteral("paplay")).isEmpty()) {
        GTEST_SKIP() << "paplay is not installed";
    }
    const QString speech = speechFile(QStringLiteral("Please write this sentence down for me."));
    ASSERT_FALSE(speech.isEmpty()) << "espeak-ng failed";
    const qint64 speechMs = audioDurationMilliseconds(speech);
    // Guards against a WAV that is empty or cut short; the same length is the lower limit for the
    // recording further down.
    ASSERT_GT(speechMs, 1000);

    // Declared before the rig and so destroyed after it: the virtual microphone outlasts
    // everything that may still record from it.
    const PrivateMicrophone microphone;
    ASSERT_FALSE(microphone.sourceModule.isEmpty()) << "no sound server in this session";
    // With the default device switched off, the private source is named explicitly; the same name
    // is expected back in meta.json.
    AudioSettings::useDefaultAudioDevice.write(false);
    AudioSettings::selectedDeviceID.write(microphone.source);
    RecorderSettings::adjustInputVolume.write(false);
    RecorderSettings::adjustOutputVolume.write(false);
    ASSERT_TRUE(DictationRig::installWhisperModel(Model::small()));
    DictationRig rig(std::make_shared<PulseAudioBackend>());
    if (!rig.backend->recordingAllowed()) {
        GTEST_SKIP() << "no sound server in this session";
    }
    rig.settle();
    // The result is ignored because the next line asks again and fails with a message.
    TestEnvironment::waitUntil([&] { return rig.audioManager->getSelectedDevice().has_value(); });
    ASSERT_TRUE(rig.audioManager->getSelectedDevice()) << "the virtual microphone is missing";

    // As the dictation control does: load the mode's model, then start.
    ASSERT_TRUE(rig.runInBackground([&] { ASSERT_TRUE(rig.whisperState->loadModel()); }));
    ASSERT_TRUE(rig.start());
    ASSERT_EQ(rig.whisperState->currentState(), RecordingState::recording);
    // Taken while the recording is active, to be compared with the folder that is saved at the
    // end.
    const QString folder = rig.recorder->activeRecordingFolderURL().value_or(QString());
    ASSERT_FALSE(folder.isEmpty());

    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + microphone.feed, speech});
    // Waiting through the event loop, not blocking in the process object, lets the recorder go on
    // handling events while the sentence plays.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return player.state() == QProcess::NotRunning; },
                                           std::chrono::seconds(30)));
    ASSERT_EQ(player.exitCode(), 0);
    // The condition is never true, so this is a plain pause of 300 ms. It lets the end of the
    // sentence pass through the virtual microphone before the recording stops.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(300));

    rig.whisperState->stopRecording();
    ASSERT_TRUE(rig.waitForCompletions(1, std::chrono::seconds(240)));
    // Gives a surplus completion time to appear, so that the check for exactly one saved folder
    // means something.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(300));

    ASSERT_EQ(rig.savedFolders().size(), 1u);
    EXPECT_EQ(rig.lastSavedFolder(), folder);
    EXPECT_TRUE(folder.contains(QStringLiteral("/recordings/")));
    const qint64 recordedMs = audioDurationMilliseconds(QDir(folder).filePath(QStringLiteral("output.wav")));
    // Recording began before playback and stopped after it, so it cannot be shorter than the
    // speech. The upper limit leaves room for starting the player and the pause: 2500 ms of speech
    // allows 2500 to 7499 ms.
    EXPECT_GE(recordedMs, speechMs);
    EXPECT_LT(recordedMs, speechMs + 5000);

    const QByteArray result = readFile(QDir(folder).filePath(QStringLiteral("result.txt")));
    const QByteArray metaBytes = readFile(QDir(folder).filePath(QStringLiteral("meta.json")));
    // The last argument turns exceptions off: empty or malformed text gives a discarded value,
    // which fails the object check and ends the test before any member is read.
    const auto meta = nlohmann::json::parse(metaBytes.begin(), metaBytes.end(), nullptr, false);
    ASSERT_TRUE(meta.is_object());
    EXPECT_EQ(meta["modelKey"], "small");
    EXPECT_EQ(meta["recordingDevice"], microphone.source.toStdString());
    EXPECT_EQ(meta["duration"].get<qint64>(), recordedMs);
    // One text has to agree in three places: meta.json, result.txt and the state object. Its
    // wording is not compared with the spoken sentence.
    EXPECT_EQ(meta["result"].get<std::string>(), result.toStdString());
    EXPECT_EQ(rig.whisperState->resultText(), QString::fromUtf8(result));
    EXPECT_TRUE(rig.whisperState->isUnloadScheduled());
}
