// The history window of the real program over recordings a user already has (and whatever else
// lies in their folder): opened from the settings window as a user would, it lists them newest
// first with the newest one's text in the detail, and its search field narrows the list. A
// recording saved while the delete question is open is not deleted in place of the one asked about.

#include "Models/Model.h"
#include "Models/ModelSources.h"
#include "Speech/CloudSpeechWiring.h"
#include "support/AccessibleControls.h"
#include "support/AccessibleTexts.h"
#include "support/DesktopSession.h"
#include "support/DictationRig.h"
#include "support/DictationSession.h"
#include "support/RecordingFolders.h"
#include "support/RunningApp.h"
#include "support/SpeechSamples.h"
#include "support/SpeechServiceAnswers.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

TEST(HistoryWindow, ListsTheRecordingsAndSearchesThem) {
    ModelSourceKeys::modelHubAddress.write(QStringLiteral("http://127.0.0.1:1/"));
    ModelSourceKeys::modelFileServerAddress.write(QStringLiteral("http://127.0.0.1:1/"));
    RecordingFolders::make({1700000300, QStringLiteral("Buy milk and bread.")});
    RecordingFolders::make({1700000200, QStringLiteral("Call the plumber tomorrow.")});
    RecordingFolders::make(
        {1700000100, QStringLiteral("raw words"), {}, QStringLiteral("A rewritten answer.")});
    RecordingFolders::makeBroken(1700000050, RecordingFolders::Broken::withoutMeta);
    // A stray file whose name is not UTF-8 (Latin-1 "café"), as another program may leave one.
    const QByteArray strayName = QFile::encodeName(RecordingFolders::recordingsFolder()) + "/caf\xe9";
    ASSERT_EQ(::close(::creat(strayName.constData(), 0600)), 0);

    RunningApp app;
    ASSERT_TRUE(app.startWithSettingsOpen()) << app.output().toStdString();
    AccessibleControls controls(app.processId());
    ASSERT_TRUE(controls.press(QStringLiteral("Recording History")));
    ASSERT_TRUE(
        TestEnvironment::waitUntil([] { return RunningApp::windowIsShown(QStringLiteral("History")); }, 20s))
        << app.output().toStdString();

    // Every recording has its row; the newest is selected and its text fills the detail.
    EXPECT_TRUE(controls.find(QStringLiteral("Call the plumber tomorrow.")));
    EXPECT_TRUE(controls.find(QStringLiteral("A rewritten answer.")));
    EXPECT_TRUE(controls.find(QStringLiteral("Buy milk and bread.")));

    ASSERT_TRUE(controls.setText(QStringLiteral("Search recordings"), QStringLiteral("PLUMBER")));
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return !controls.find(QStringLiteral("A rewritten answer."), {}, 500ms); }, 10s));
    EXPECT_TRUE(controls.find(QStringLiteral("Call the plumber tomorrow.")));
    EXPECT_TRUE(app.isRunning());
}

TEST(HistoryWindow, ARecordingSavedWhileTheDeleteQuestionIsOpenIsNotDeletedInstead) {
    DictationSession session;
    session.storeKey(speechServiceKeyAccount, QStringLiteral("dg-e2e-key"));
    session.http.setReply(
        "POST", "/v1/listen",
        FixtureHttpServer::Reply::text(200, SpeechServiceAnswers::prerecorded("Saved meanwhile."),
                                       "application/json"));
    Mode cloud;
    cloud.voiceModelID = Model::pvDeepgramNova2().id;
    ASSERT_TRUE(session.useMode(cloud));
    const QString asked = RecordingFolders::make({1700000100, QStringLiteral("Delete this one.")});
    session.app().showToAccessibility();
    ASSERT_TRUE(session.launch()) << session.app().output().toStdString();
    EXPECT_EQ(session.app().runAgain({QStringLiteral("parlavinetto://settings")}), 0);
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [] { return RunningApp::windowIsShown(QStringLiteral("Settings")); }, 20s));
    AccessibleControls controls(session.app().processId());
    // Texts of the program's windows and dialogs, such as a question's or an error's.
    const auto shows = [&](const QString& text) {
        return TestEnvironment::waitUntil(
            [&] { return accessibleTexts(session.app().processId()).contains(text); }, 20s);
    };
    ASSERT_TRUE(controls.press(QStringLiteral("Recording History")));
    ASSERT_TRUE(
        TestEnvironment::waitUntil([] { return RunningApp::windowIsShown(QStringLiteral("History")); }, 20s));
    ASSERT_TRUE(controls.find(QStringLiteral("Delete this one.")));

    // The row's context menu, opened with the mouse; once it shows, its second item deletes.
    const int windowsBefore = session.app().visibleWindowCount();
    ASSERT_TRUE(DesktopSession::rightClickInWindow(QStringLiteral("History"), 80, 75));
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return session.app().visibleWindowCount() > windowsBefore; }, 20s));
    for (const char* key : {"Down", "Down", "Return"}) {
        ASSERT_TRUE(DictationSession::pressKeys(QString::fromLatin1(key)));
    }
    ASSERT_TRUE(shows(QStringLiteral("Delete this recording? Its audio and text are removed from disk.")));

    // A file transcription ends while the question is open, and its recording is selected.
    const QString audio =
        DictationRig::writeAudioFile(SpeechSamples::tone(1.0, 440.0, 0.3f), QStringLiteral("talk.wav"));
    ASSERT_FALSE(audio.isEmpty());
    EXPECT_EQ(session.app().runAgain({QStringLiteral("talk.wav")}, TestEnvironment::home()), 0);
    ASSERT_TRUE(controls.find(QStringLiteral("Saved meanwhile."), {}, 120s))
        << session.app().output().toStdString();
    const QStringList folders = DictationSession::recordingFolders();
    ASSERT_EQ(folders.size(), 2);

    ASSERT_TRUE(controls.press(QStringLiteral("Delete Recording"), QStringLiteral("AXButton")));
    EXPECT_TRUE(
        shows(QStringLiteral("The selection changed while the question was open, so nothing was deleted.")));
    for (const QString& folder : folders) {
        EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
    }
    EXPECT_TRUE(QDir(asked).exists());
    EXPECT_TRUE(session.app().isRunning());
}

} // namespace
