// The microphone or the sound server goes away in the middle of a dictation: the application
// says so and finishes the dictation with what was said until then. The user's choice of
// microphone is kept (never the speaker's monitor); without any microphone a dictation says why
// it cannot start; once the device or the server is back, the next dictation works.

#include "Audio/AudioManager.h"
#include "Platform/UserDefaults.h"
#include "support/DesktopSession.h"
#include "support/DictationRig.h"
#include "support/RunningApp.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"
#include "support/TestSoundServer.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using DesktopSession::appLine;

const QString shortcut = QStringLiteral("ctrl+alt+space");

bool unplugMicrophone() {
    return DesktopSession::pactl({QStringLiteral("unload-module"), QStringLiteral("module-remap-source")});
}

bool plugMicrophoneBackIn() {
    return DesktopSession::pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                                  QStringLiteral("source_name=virtmic"),
                                  QStringLiteral("master=micfeed.monitor")}) &&
           DesktopSession::pactl({QStringLiteral("set-default-source"), QStringLiteral("virtmic")});
}

// What the running application has stored as its input device.
QString storedInputDevice() {
    const UserDefaults defaults(UserDefaults::standardFilePath());
    return AudioSettings::selectedDeviceID.read(defaults);
}

class LostMicrophoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DesktopSession::prepareHomeForDictation());
        speech = DictationRig::writeAudioFile(
            SpeechSamples::padded(SpeechSamples::spoken(QStringLiteral("this is cut short")), 0.2, 0.2),
            QStringLiteral("speech.wav"));
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(app.waitForLine(appLine(QStringLiteral("Launch finished")), 60s))
            << app.output().toStdString();
        ASSERT_TRUE(TestEnvironment::waitUntil(
            [&] { return app.output().contains(QStringLiteral("Updating to default device virtmic")); }, 30s))
            << app.output().toStdString();
    }

    // Starts a dictation and waits until it records.
    void startDictation() {
        const auto from = app.lines().size();
        ASSERT_TRUE(DesktopSession::pressKeys(shortcut));
        ASSERT_TRUE(app.waitForSequence({appLine(QStringLiteral("Status image IconRecording"))}, 120s, from))
            << app.output().toStdString();
    }

    // A whole dictation that works: speech in, a finished recording out.
    void dictate() {
        const auto finished = DesktopSession::finishedRecordings().size();
        startDictation();
        ASSERT_TRUE(DesktopSession::playIntoMicrophone(speech));
        const auto from = app.lines().size();
        ASSERT_TRUE(DesktopSession::pressKeys(shortcut));
        ASSERT_TRUE(app.waitForSequence({appLine(QStringLiteral("Status image IconWorking")),
                                         appLine(QStringLiteral("Status image IconComplete"))},
                                        300s, from))
            << app.output().toStdString();
        EXPECT_TRUE(TestEnvironment::waitUntil(
            [&] { return DesktopSession::finishedRecordings().size() == finished + 1; }, 30s));
    }

    RunningApp app;
    QString speech;
};

TEST_F(LostMicrophoneTest, ALostInputEndsTheDictationWithWhatWasSaidAndTheNextOneWorks) {
    struct Case {
        const char* label;
        bool (*lose)();
        bool (*bringBack)();
        QString whyNoStart; // logged when a dictation starts while the input is away
    };
    const Case cases[] = {
        {"microphone unplugged", &unplugMicrophone, &plugMicrophoneBackIn,
         QStringLiteral("[parlavinetto] Could not find input device")},
        {"sound server stopped", &TestSoundServer::stop, &TestSoundServer::start,
         QStringLiteral("ERROR: The sound server is not available: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto finished = DesktopSession::finishedRecordings().size();
        startDictation();
        ASSERT_TRUE(DesktopSession::playIntoMicrophone(speech));
        auto from = app.lines().size();
        ASSERT_TRUE(c.lose());
        EXPECT_TRUE(app.waitForSequence({appLine(QStringLiteral("Alert: Recording stopped")),
                                         appLine(QStringLiteral("Status image IconWorking")),
                                         appLine(QStringLiteral("Status image IconComplete"))},
                                        120s, from))
            << "the dictation does not stay in recording\n"
            << app.output().toStdString();
        EXPECT_TRUE(TestEnvironment::waitUntil(
            [&] { return DesktopSession::finishedRecordings().size() == finished + 1; }, 30s))
            << "what was said before the loss is saved";

        // A tick of the device list later, the choice is still the microphone.
        TestEnvironment::waitUntil([] { return false; }, 6s);
        EXPECT_EQ(storedInputDevice(), QStringLiteral("virtmic"));

        from = app.lines().size();
        ASSERT_TRUE(DesktopSession::pressKeys(shortcut));
        const auto since = [&] { return app.lines().mid(from).join(u'\n'); };
        EXPECT_TRUE(TestEnvironment::waitUntil(
            [&] {
                return since().contains(c.whyNoStart) &&
                       since().contains(appLine(QStringLiteral("Alert: Could not start recording")));
            },
            60s))
            << app.output().toStdString();
        EXPECT_FALSE(app.output().contains(QStringLiteral("Alert: Could not save recording")))
            << "a dictation without an input never gets as far as its folder";

        ASSERT_TRUE(c.bringBack());
        dictate();
    }
    EXPECT_TRUE(app.isRunning());
}

} // namespace
