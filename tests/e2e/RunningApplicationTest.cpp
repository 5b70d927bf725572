// The real application under the session's display, status area and sound server, as a second
// start of the program drives it: parlavinetto://record starts and stops a dictation whose text
// lands in the field in front, parlavinetto://settings opens the settings, a start with nothing
// to hand over shows the running instance and ends, and a WAV file given by a relative path is
// transcribed into its result files.

#include "Models/Model.h"
#include "Speech/CloudSpeechWiring.h"
#include "support/DictationRig.h"
#include "support/DictationSession.h"
#include "support/SpeechSamples.h"
#include "support/SpeechServiceAnswers.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(RunningApplication, ASecondStartHandsItsURLsAndFilesToTheRunningInstance) {
    DictationSession session;
    session.storeKey(speechServiceKeyAccount, QStringLiteral("dg-e2e-key"));
    session.http.setReply("POST", "/v1/listen",
                          FixtureHttpServer::Reply::text(200, SpeechServiceAnswers::prerecorded("By URL."),
                                                         "application/json"));
    Mode cloud;
    cloud.voiceModelID = Model::pvDeepgramNova2().id;
    ASSERT_TRUE(session.useMode(cloud));
    const QString speech = DictationSession::speechFile(QStringLiteral("hello from the test"), "speech.wav");
    ASSERT_FALSE(speech.isEmpty());
    ASSERT_TRUE(session.launch()) << session.app().output().toStdString();
    EXPECT_FALSE(session.app().output().contains(QStringLiteral("No status area is running")));

    EXPECT_EQ(session.app().runAgain({QStringLiteral("parlavinetto://record")}), 0);
    ASSERT_TRUE(session.waitForImage(QStringLiteral("IconRecording")))
        << session.app().output().toStdString();
    ASSERT_TRUE(DictationSession::speak(speech));
    EXPECT_EQ(session.app().runAgain({QStringLiteral("parlavinetto://record")}), 0);
    EXPECT_TRUE(session.waitForFieldText(QStringLiteral("By URL."))) << session.app().output().toStdString();

    EXPECT_EQ(session.app().runAgain({QStringLiteral("parlavinetto://settings")}), 0);
    EXPECT_TRUE(session.waitForLog(QStringLiteral("Deeplink: Opening settings"), 20s));
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [] { return RunningApp::windowIsShown(QStringLiteral("Settings")); }, 20s));

    // Started again with nothing to hand over: the running instance shows itself, no second one runs.
    EXPECT_EQ(session.app().runAgain({}), 0);
    EXPECT_TRUE(session.waitForLog(QStringLiteral("Started again: showing the settings"), 20s))
        << session.app().output().toStdString();

    // A WAV file named by a path relative to the second start's folder.
    const QString audio =
        DictationRig::writeAudioFile(SpeechSamples::tone(1.0, 440.0, 0.3f), QStringLiteral("talk.wav"));
    ASSERT_FALSE(audio.isEmpty());
    EXPECT_EQ(session.app().runAgain({QStringLiteral("talk.wav")}, TestEnvironment::home()), 0);
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [] {
            const QStringList folders = DictationSession::recordingFolders();
            return folders.size() == 2 && DictationSession::metadataOf(folders.back()).is_object();
        },
        120s))
        << session.app().output().toStdString();
    EXPECT_TRUE(session.app().isRunning());
}

} // namespace
