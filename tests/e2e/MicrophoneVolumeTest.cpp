// "Automatically increase microphone volume" with the older capture path and a chosen microphone
// that is not the default input: the real application raises the volume of the microphone it
// records from, leaves the default input alone, and puts the volume back when the dictation ends.

#include "Audio/AudioManager.h"
#include "Audio/Recorder.h"
#include "support/DesktopSession.h"
#include "support/DictationRig.h"
#include "support/RunningApp.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using DesktopSession::appLine;

const QString shortcut = QStringLiteral("ctrl+alt+space");
const QString otherMicrophone = QStringLiteral("othermic");

// The source's volume in percent (of its first channel), or -1.
int volumeOf(const QString& source) {
    // Asks the sound server anew on each call, so the waits in the test below can poll it for a
    // change.
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("get-source-volume"), source});
    pactl.waitForFinished(10000);
    // The first percentage in the output is taken: "front-left: 39322 / 60% / -13.31 dB" gives 60.
    // Without one, as for an unknown source, the result is -1, which no real volume can equal.
    const auto match =
        QRegularExpression(QStringLiteral("(\\d+)%")).match(QString::fromUtf8(pactl.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

bool setVolume(const QString& source, int percent) {
    return DesktopSession::pactl(
        {QStringLiteral("set-source-volume"), source, QString::number(percent) + QStringLiteral("%")});
}

// A second microphone, the default input while the test runs; virtmic is chosen in the settings.
class OtherDefaultMicrophone {
public:
    // The volume of virtmic is read before anything is changed, because the destructor writes this
    // value back.
    OtherDefaultMicrophone() : virtmicVolume_(volumeOf(QStringLiteral("virtmic"))) {
        QProcess pactl;
        // pactl is run directly because its output is needed: load-module prints the index of the
        // new module. The source is fed from micfeed.monitor.
        pactl.start(QStringLiteral("pactl"),
                    {QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                     QStringLiteral("source_name=") + otherMicrophone,
                     QStringLiteral("master=micfeed.monitor")});
        pactl.waitForFinished(10000);
        module_ = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
        // The checks stop at the first failure, so the default input is switched only when the old
        // volume is known and the module has an index.
        loaded_ = virtmicVolume_ >= 0 && !module_.isEmpty() &&
                  DesktopSession::pactl({QStringLiteral("set-default-source"), otherMicrophone});
    }
    ~OtherDefaultMicrophone() {
        DesktopSession::pactl({QStringLiteral("set-default-source"), QStringLiteral("virtmic")});
        // Unloading by index removes just this module; the name module-remap-source would take
        // every source made with that module.
        DesktopSession::pactl({QStringLiteral("unload-module"), module_});
        setVolume(QStringLiteral("virtmic"), virtmicVolume_);
    }
    bool loaded() const { return loaded_; }

private:
    int virtmicVolume_;
    QString module_;
    bool loaded_ = false;
};

TEST(MicrophoneVolume, TheChosenMicrophoneIsRaisedForTheDictationAndPutBackAfter) {
    ASSERT_TRUE(DesktopSession::prepareHomeForDictation());
    RecorderSettings::useAudioEngine.write(false);
    RecorderSettings::adjustInputVolume.write(true);
    AudioSettings::useDefaultAudioDevice.write(false);
    AudioSettings::selectedDeviceID.write(QStringLiteral("virtmic"));
    // Declared before the application and so destroyed after it, also when an ASSERT leaves the
    // test early: the sound setup is put back only once the RunningApp object is gone.
    OtherDefaultMicrophone defaultInput;
    ASSERT_TRUE(defaultInput.loaded());
    // Two different values below 100 make a raise visible on either source, and show at the end
    // that each has its own volume.
    ASSERT_TRUE(setVolume(otherMicrophone, 50));
    ASSERT_TRUE(setVolume(QStringLiteral("virtmic"), 60));
    const QString speech = DictationRig::writeAudioFile(
        SpeechSamples::padded(SpeechSamples::spoken(QStringLiteral("hello from the test")), 0.2, 0.2),
        QStringLiteral("speech.wav"));

    RunningApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForLine(appLine(QStringLiteral("Launch finished")), 60s))
        << app.output().toStdString();
    ASSERT_TRUE(DesktopSession::pressKeys(shortcut));
    ASSERT_TRUE(app.waitForLine(appLine(QStringLiteral("Status image IconRecording")), 120s))
        << app.output().toStdString();
    EXPECT_TRUE(TestEnvironment::waitUntil([] { return volumeOf(QStringLiteral("virtmic")) == 100; }, 10s))
        << volumeOf(QStringLiteral("virtmic"));
    // Checked after the wait for 100, since an unchanged 50 would prove little before the raise
    // has happened.
    EXPECT_EQ(volumeOf(otherMicrophone), 50) << "the default input is not the one recorded";
    ASSERT_TRUE(DesktopSession::playIntoMicrophone(speech));
    // Counted before the key press, so that the search covers whatever the application logs in
    // response to it.
    const auto from = app.lines().size();
    ASSERT_TRUE(DesktopSession::pressKeys(shortcut));
    ASSERT_TRUE(app.waitForSequence({appLine(QStringLiteral("Status image IconComplete"))}, 300s, from))
        << app.output().toStdString();
    // Polled, because the completion line in the log does not itself show that the volume is
    // already back at 60.
    EXPECT_TRUE(TestEnvironment::waitUntil([] { return volumeOf(QStringLiteral("virtmic")) == 60; }, 10s))
        << volumeOf(QStringLiteral("virtmic"));
    EXPECT_EQ(volumeOf(otherMicrophone), 50);
    EXPECT_EQ(DesktopSession::finishedRecordings().size(), 1);
}

} // namespace
