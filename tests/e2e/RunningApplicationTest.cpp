// The real application under the session's display, status area and sound server, as a second
// start of the program drives it: parlavinetto://record starts and stops a dictation whose text
// lands in the field in front, parlavinetto://settings opens the settings, a start with nothing
// to hand over shows the running instance and ends, and a WAV file given by a relative path is
// transcribed into its result files. Starts made at the same moment leave one instance running,
// which the later starts reach.

#include "Core/AppSwitches.h"
#include "Models/Model.h"
#include "Speech/CloudSpeechWiring.h"
#include "support/DictationRig.h"
#include "support/DictationSession.h"
#include "support/SpeechSamples.h"
#include "support/SpeechServiceAnswers.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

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

TEST(RunningApplication, StartsAtTheSameMomentLeaveOneInstanceThatLaterStartsReach) {
    AppSwitches::completedOnboarding.write(true);
    constexpr int rounds = 8;
    constexpr int copiesPerRound = 4;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        RunningApp app; // a runtime folder of its own: nothing of the round before is there
        std::vector<std::unique_ptr<QProcess>> copies;
        // On one processor: each copy may be put aside anywhere, also between looking for a
        // running instance and listening, while the others go on.
        for (int copy = 0; copy < copiesPerRound; ++copy) {
            copies.push_back(app.startCopy(0));
        }
        const auto runningCopies = [&] {
            return std::count_if(copies.begin(), copies.end(),
                                 [](const auto& copy) { return copy->state() != QProcess::NotRunning; });
        };
        const auto outputs = [&] {
            QString all;
            for (const auto& copy : copies) {
                all += QString::fromUtf8(copy->readAll()) + QStringLiteral("\n----\n");
            }
            return all.toStdString();
        };
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return runningCopies() <= 1; }, 90s))
            << runningCopies() << " copies keep running\n"
            << outputs();
        ASSERT_EQ(runningCopies(), 1) << outputs();
        QProcess* survivor = nullptr;
        for (const auto& copy : copies) {
            if (copy->state() != QProcess::NotRunning) {
                survivor = copy.get();
            } else {
                EXPECT_EQ(copy->exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(copy->exitCode(), 0) << "handed over to the first";
            }
        }
        QString survivorOutput;
        const auto survivorLogged = [&](const QString& message) {
            return TestEnvironment::waitUntil(
                [&] {
                    survivorOutput += QString::fromUtf8(survivor->readAll());
                    return survivorOutput.split(u'\n').contains(RunningApp::loggedLine(message));
                },
                60s);
        };
        ASSERT_TRUE(survivorLogged(QStringLiteral("Launch finished"))) << survivorOutput.toStdString();

        // A later start finds the one that runs.
        EXPECT_EQ(app.runAgain({}), 0);
        EXPECT_TRUE(survivorLogged(QStringLiteral("Started again: showing the settings")))
            << survivorOutput.toStdString();

        survivor->terminate();
        EXPECT_TRUE(survivor->waitForFinished(30000));
    }
}

} // namespace
