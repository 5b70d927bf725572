// The first start of the real program on an empty home: the onboarding window opens, and a user
// walks it over the accessibility bus: the accessibility page, the language, the recommended
// model downloaded from a fixture server, the microphone, a first dictation through the real
// global shortcut with speech played into the session's microphone, the settings opened while
// the tray page shows, and "Complete". The next start goes straight to the tray. A model file
// removed before going on is downloaded again. A program ended before the last page stores
// nothing, and the next start begins again at the first page (closing the window early is the
// widget tests' case); a model downloaded before leaving is the mode's all the same.

#include "Core/AppFolders.h"
#include "Models/ModelSources.h"
#include "Platform/UserDefaults.h"
#include "Views/Kit/AccessibilityConsent.h"
#include "support/AccessibleControls.h"
#include "support/AccessibleTexts.h"
#include "support/DesktopSession.h"
#include "support/DictationRig.h"
#include "support/FixtureHttpServer.h"
#include "support/RunningApp.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"
#include "support/WhisperModelFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;

const QString windowTitle = QStringLiteral("Welcome to parlavinetto");

QString prefixed(const QString& line) {
    return QStringLiteral("[parlavinetto] ") + line;
}

bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    const bool ok = process.waitForFinished(10000) && process.exitCode() == 0;
    if (output) {
        *output = process.readAll();
    }
    return ok;
}

bool onboardingShown() {
    return RunningApp::windowIsShown(windowTitle);
}

bool pressShortcut() {
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+alt+space")});
}

nlohmann::json readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    return nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

bool completedOnboardingStored() {
    return readJson(UserDefaults::standardFilePath()).value("completedOnboarding", false);
}

// Model downloads go to the fixture server; the program reads these when it starts.
void pointDownloadsAt(const FixtureHttpServer& server) {
    ModelSourceKeys::modelHubAddress.write(server.baseUrl() + QStringLiteral("/hub/"));
    ModelSourceKeys::modelFileServerAddress.write(server.baseUrl() + QStringLiteral("/files/"));
}

bool startAndWaitForLaunch(RunningApp& app) {
    app.showToAccessibility();
    return app.start() && app.waitForLine(prefixed(QStringLiteral("Launch finished")), 60s);
}

// The server hands out a small English whisper.cpp model as the recommended one.
bool serveTheRecommendedModel(FixtureHttpServer& server) {
    const QString modelFile = QDir(TestEnvironment::home()).filePath(QStringLiteral("served-model.bin"));
    WhisperModelShape english;
    english.multilingual = false;
    QFile served(modelFile);
    if (!WhisperModelFixture::write(modelFile, english) || !served.open(QIODevice::ReadOnly)) {
        return false;
    }
    server.setReply("GET", "/files/ggml-base.en.bin",
                    FixtureHttpServer::Reply::text(200, served.readAll(), "application/octet-stream"));
    return true;
}

QString recommendedModelPath() {
    return applicationSupportFolderURL() + QStringLiteral("/ggml-base.en.bin");
}

// Turns accessibility on, keeps the language and starts the recommended model's download.
bool startTheRecommendedDownload(AccessibleControls& window) {
    return window.press(QStringLiteral("Turn on accessibility")) &&
           window.press(QStringLiteral("Continue")) && window.find(QStringLiteral("Select your language")) &&
           window.press(QStringLiteral("Continue")) &&
           window.find(QStringLiteral("We recommend the Nano model")) &&
           window.press(QStringLiteral("Download"));
}

TEST(Onboarding, ANewUserWalksEveryPageAndTheNextStartGoesStraightToTheTray) {
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(serveTheRecommendedModel(server));
    pointDownloadsAt(server);
    const QString speech = DictationRig::writeAudioFile(
        SpeechSamples::padded(SpeechSamples::spoken(QStringLiteral("hello from the test")), 0.3, 0.3),
        QStringLiteral("speech.wav"));

    {
        RunningApp app;
        ASSERT_TRUE(startAndWaitForLaunch(app)) << app.output().toStdString();
        ASSERT_TRUE(TestEnvironment::waitUntil(onboardingShown, 20s)) << app.output().toStdString();
        AccessibleControls window(app.processId());

        ASSERT_TRUE(window.find(QStringLiteral("Enable accessibility for automatic paste")));
        // Before the user agrees the page says what is read, where it goes, and who takes part when.
        const QStringList texts = accessibleTexts(app.processId());
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& text) {
            return text.contains(AccessibilityConsent::consent);
        })) << texts.join(u'|').toStdString();
        ASSERT_TRUE(window.press(QStringLiteral("Turn on accessibility")));
        ASSERT_TRUE(window.press(QStringLiteral("Continue")));
        // The test session runs the accessibility bus and XTest: no warning.
        ASSERT_TRUE(window.find(QStringLiteral("Select your language"))) << app.output().toStdString();
        ASSERT_TRUE(window.press(QStringLiteral("Continue")));

        ASSERT_TRUE(window.find(QStringLiteral("We recommend the Nano model")));
        ASSERT_TRUE(window.press(QStringLiteral("Download")));
        EXPECT_TRUE(TestEnvironment::waitUntil([] { return QFile::exists(recommendedModelPath()); }, 60s));
        EXPECT_EQ(server.requestCount("GET", "/files/ggml-base.en.bin"), 1);
        ASSERT_TRUE(window.press(QStringLiteral("Continue")));

        ASSERT_TRUE(window.find(QStringLiteral("Select your Microphone")));
        ASSERT_TRUE(window.press(QStringLiteral("Continue")));

        ASSERT_TRUE(window.find(QStringLiteral("All set, lets start your first recording")));
        ASSERT_TRUE(window.find(QStringLiteral("Ctrl+Alt+Space"))) << "the stored shortcut's caps";
        ASSERT_TRUE(TestEnvironment::waitUntil(
            [&] { return app.output().contains(QStringLiteral("Updating to default device")); }, 30s));
        ASSERT_TRUE(pressShortcut());
        ASSERT_TRUE(app.waitForLine(prefixed(QStringLiteral("Status image IconRecording")), 120s))
            << app.output().toStdString();
        EXPECT_TRUE(window.find(QStringLiteral("Awesome, now say something")));
        EXPECT_TRUE(TestEnvironment::waitUntil(
            [] {
                const auto recording = DesktopSession::shownWindows(QStringLiteral("parlavinetto recording"));
                const auto onboarding = DesktopSession::shownWindows(windowTitle);
                return recording.size() == 1 && onboarding.size() == 1 &&
                       !recording.front().frame.intersects(onboarding.front().frame);
            },
            10s))
            << "the recording window leaves the page in view";
        if (!speech.isEmpty()) {
            ASSERT_TRUE(run(QStringLiteral("paplay"), {QStringLiteral("--device=micfeed"), speech}));
        }
        ASSERT_TRUE(pressShortcut());
        ASSERT_TRUE(app.waitForLine(prefixed(QStringLiteral("Status image IconComplete")), 300s))
            << app.output().toStdString();
        ASSERT_TRUE(window.find(QStringLiteral("Well done, now let's open Settings"), {}, 20s))
            << "the page moves on by itself after the dictation";

        EXPECT_EQ(app.runAgain({QStringLiteral("parlavinetto://settings")}), 0);
        ASSERT_TRUE(window.find(QStringLiteral("You have completed onboarding!"), {}, 20s))
            << "opening the settings moves the tray page on";
        EXPECT_FALSE(completedOnboardingStored());
        ASSERT_TRUE(window.press(QStringLiteral("Complete")));
        EXPECT_TRUE(TestEnvironment::waitUntil(completedOnboardingStored, 10s));
        EXPECT_TRUE(TestEnvironment::waitUntil([] { return !onboardingShown(); }, 10s));
        EXPECT_TRUE(app.isRunning()) << "the program stays in the tray";
        const auto modes =
            QDir(appFolderPath() + QStringLiteral("/modes")).entryList({QStringLiteral("*.json")});
        bool modelStored = false;
        for (const QString& name : modes) {
            const auto stored = readJson(appFolderPath() + QStringLiteral("/modes/") + name);
            modelStored = modelStored || stored.value("voiceModelID", "") == "base.en";
        }
        EXPECT_TRUE(modelStored) << "the downloaded model is the mode's";
    }

    RunningApp again;
    ASSERT_TRUE(startAndWaitForLaunch(again));
    EXPECT_TRUE(again.waitForLine(prefixed(QStringLiteral("Status image Icon")), 20s));
    QThread::sleep(3);
    EXPECT_FALSE(onboardingShown()) << "onboarding is done";
}

// The model's file is removed outside the program after its download: the page does not go on, and
// its Download fetches the file again instead of waiting on the earlier download.
TEST(Onboarding, AModelFileRemovedBeforeContinuingIsDownloadedAgain) {
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(serveTheRecommendedModel(server));
    pointDownloadsAt(server);
    RunningApp app;
    ASSERT_TRUE(startAndWaitForLaunch(app)) << app.output().toStdString();
    ASSERT_TRUE(TestEnvironment::waitUntil(onboardingShown, 20s)) << app.output().toStdString();
    AccessibleControls window(app.processId());
    ASSERT_TRUE(startTheRecommendedDownload(window));
    ASSERT_TRUE(window.find(QStringLiteral("Continue"), {}, 60s)) << app.output().toStdString();

    ASSERT_TRUE(QFile::remove(recommendedModelPath()));
    ASSERT_TRUE(window.press(QStringLiteral("Continue")));
    // The page stays and offers the download again.
    ASSERT_TRUE(window.find(QStringLiteral("Download"), QStringLiteral("AXButton")));
    EXPECT_FALSE(window.find(QStringLiteral("Select your Microphone"), {}, 1s));
    ASSERT_TRUE(window.press(QStringLiteral("Download")));
    EXPECT_TRUE(TestEnvironment::waitUntil([] { return QFile::exists(recommendedModelPath()); }, 60s))
        << app.output().toStdString();
    EXPECT_EQ(server.requestCount("GET", "/files/ggml-base.en.bin"), 2);
    ASSERT_TRUE(window.press(QStringLiteral("Continue")));
    EXPECT_TRUE(window.find(QStringLiteral("Select your Microphone")));
}

// Downloaded, then the program ended before "Continue": the mode is on the model on disk, so the
// next start (which skips the onboarding, the accessibility service being on and a model on disk)
// dictates with it instead of asking for another model.
TEST(Onboarding, AModelDownloadedBeforeLeavingIsTheModesModel) {
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(serveTheRecommendedModel(server));
    pointDownloadsAt(server);
    {
        RunningApp app;
        ASSERT_TRUE(startAndWaitForLaunch(app)) << app.output().toStdString();
        ASSERT_TRUE(TestEnvironment::waitUntil(onboardingShown, 20s)) << app.output().toStdString();
        AccessibleControls window(app.processId());
        ASSERT_TRUE(startTheRecommendedDownload(window));
        ASSERT_TRUE(TestEnvironment::waitUntil([] { return QFile::exists(recommendedModelPath()); }, 60s));
        EXPECT_TRUE(window.find(QStringLiteral("Continue"), QStringLiteral("AXButton")));
    }
    bool modelStored = false;
    for (const QString& name :
         QDir(appFolderPath() + QStringLiteral("/modes")).entryList({QStringLiteral("*.json")})) {
        const auto stored = readJson(appFolderPath() + QStringLiteral("/modes/") + name);
        modelStored = modelStored || stored.value("voiceModelID", "") == "base.en";
    }
    EXPECT_TRUE(modelStored) << "the mode keeps another model";
    EXPECT_FALSE(completedOnboardingStored());
}

TEST(Onboarding, LeavingBeforeTheEndStoresNothingAndTheNextStartBeginsAgain) {
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    pointDownloadsAt(server);
    {
        RunningApp app;
        ASSERT_TRUE(startAndWaitForLaunch(app));
        ASSERT_TRUE(TestEnvironment::waitUntil(onboardingShown, 20s));
        AccessibleControls window(app.processId());
        ASSERT_TRUE(window.press(QStringLiteral("Turn on accessibility")));
        ASSERT_TRUE(window.press(QStringLiteral("Continue")));
        ASSERT_TRUE(window.find(QStringLiteral("Select your language")));
        EXPECT_FALSE(completedOnboardingStored());
    }
    RunningApp again;
    ASSERT_TRUE(startAndWaitForLaunch(again));
    ASSERT_TRUE(TestEnvironment::waitUntil(onboardingShown, 20s));
    AccessibleControls window(again.processId());
    EXPECT_TRUE(window.find(QStringLiteral("Turn on accessibility"))) << "the first page again";
}

} // namespace
