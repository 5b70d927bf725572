// The history window of the real program over recordings a user already has (and whatever else
// lies in their folder): opened from the settings window as a user would, it lists them newest
// first with the newest one's text in the detail, and its search field narrows the list. A
// recording saved while the delete question is open is not deleted in place of the one asked about.
// Each row is one line of plain text with the year of an older date, the player counts the hours
// of a long recording, the details sidebar stands beside the text where its button can close it,
// an empty history and a search without hits say so, and the window opens where it was left.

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

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <algorithm>
#include <csignal>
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

// The application, its settings open, shows the history window as a user opens it.
bool openHistory(RunningApp& app) {
    if (!app.startWithSettingsOpen()) {
        return false;
    }
    AccessibleControls controls(app.processId());
    return controls.press(QStringLiteral("Recording History")) &&
           TestEnvironment::waitUntil([] { return RunningApp::windowIsShown(QStringLiteral("History")); },
                                      20s);
}

QPoint centreOf(const QRectF& frame) {
    return frame.center().toPoint();
}

TEST(HistoryWindow, ShowsEachRecordingAsAUserReadsIt) {
    const int lastYear = QDate::currentDate().year() - 1;
    const qint64 lastDecember =
        QDateTime(QDate(lastYear, 12, 27), QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch();
    RecordingFolders::Spec answered(
        lastDecember, QStringLiteral("summarise the week"), {},
        QStringLiteral("# Weekly summary\n\nThis is **bold**, the rest is plain."), {}, 2.0);
    answered.edit = [](RecordingMetadata& metadata) {
        metadata.duration = 3'725'000;
        metadata.languageSelected = QStringLiteral("xx");
    };
    RecordingFolders::make(answered);
    RecordingFolders::make(
        {QDateTime::currentSecsSinceEpoch() - 60, QStringLiteral("Call the plumber tomorrow.")});

    RunningApp app;
    ASSERT_TRUE(openHistory(app)) << app.output().toStdString();
    AccessibleControls controls(app.processId());
    const QString preview = QStringLiteral("Weekly summary This is bold, the rest is plain.");
    ASSERT_TRUE(controls.find(preview)) << "the answer's row is one line without its Markdown";
    const QStringList texts = accessibleTexts(app.processId());
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& text) {
        return text.startsWith(QStringLiteral("27 ")) && text.endsWith(QString::number(lastYear));
    })) << texts.join(u'|').toStdString();

    // The search finds the answer the row shows.
    ASSERT_TRUE(controls.setText(QStringLiteral("Search recordings"), QStringLiteral("weekly")));
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return !controls.find(QStringLiteral("Call the plumber tomorrow."), {}, 500ms); }, 10s));
    ASSERT_TRUE(controls.find(preview));

    // Its detail: the player counts the hours, the sidebar names the unknown language as it is.
    const auto rows = controls.frames(preview);
    ASSERT_FALSE(rows.empty());
    ASSERT_TRUE(DesktopSession::clickAt(centreOf(rows.front())));
    const auto shows = [&](const QString& text) {
        return TestEnvironment::waitUntil([&] { return accessibleTexts(app.processId()).contains(text); },
                                          10s);
    };
    EXPECT_TRUE(shows(QStringLiteral("1:02:05")));
    EXPECT_TRUE(shows(QStringLiteral("0:00:00")));
    ASSERT_TRUE(controls.press(QStringLiteral("Details")));
    EXPECT_TRUE(shows(QStringLiteral("Language: xx")));
    EXPECT_FALSE(accessibleTexts(app.processId()).contains(QStringLiteral("Language: German")));

    // A search without hits says so.
    ASSERT_TRUE(controls.setText(QStringLiteral("Search recordings"), QStringLiteral("no such words")));
    EXPECT_TRUE(shows(QStringLiteral("No recordings match")));
    EXPECT_TRUE(app.isRunning());
}

// The lower of two frames on the screen.
QRectF lower(const std::vector<QRectF>& frames) {
    return *std::max_element(frames.begin(), frames.end(),
                             [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
}

TEST(HistoryWindow, TheDetailsSidebarStandsBesideTheTextWhereItsButtonClosesIt) {
    const QString modeName = QStringLiteral("Customer support answers in a friendly but firm tone, v2");
    const QString languageModelName = QStringLiteral("Rewriter with a long name for its many talents");
    RecordingFolders::Spec spec(1700000100, QStringLiteral("What was said."), {},
                                QStringLiteral("Rewritten answer."), {}, 2.0);
    spec.edit = [&](RecordingMetadata& metadata) {
        metadata.modeName = modeName;
        metadata.modelName = QStringLiteral("Nova 2 (Cloud)");
        metadata.languageModelName = languageModelName;
        metadata.prompt = QStringLiteral("Rewrite the transcript as a polite answer. ").repeated(60);
    };
    RecordingFolders::make(spec);
    RunningApp app;
    ASSERT_TRUE(openHistory(app)) << app.output().toStdString();
    AccessibleControls controls(app.processId());
    ASSERT_TRUE(controls.find(QStringLiteral("Rewritten answer.")));
    EXPECT_FALSE(controls.isShown(QStringLiteral("Recording details")));

    // The player bar's button (the lower of the two) opens the sidebar.
    auto buttons = controls.frames(QStringLiteral("Details"));
    ASSERT_EQ(buttons.size(), 2U);
    ASSERT_TRUE(DesktopSession::clickAt(centreOf(lower(buttons))));
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return controls.isShown(QStringLiteral("Recording details")); }, 10s));
    TestEnvironment::waitUntil([] { return false; }, 500ms);

    // Every value lies inside the window, right of the text, and clear of both buttons.
    const auto window = DesktopSession::windowGeometry(QStringLiteral("History"));
    ASSERT_TRUE(window.has_value());
    const auto text = controls.frames(QStringLiteral("Rewritten answer."));
    ASSERT_FALSE(text.empty());
    buttons = controls.frames(QStringLiteral("Details"));
    ASSERT_EQ(buttons.size(), 2U);
    for (const QString& shown :
         {QStringLiteral("Mode: ") + modeName, QStringLiteral("Voice Model: Nova 2 (Cloud)"),
          QStringLiteral("Language Model: ") + languageModelName, QStringLiteral("Language: English"),
          QStringLiteral("Duration: 2s")}) {
        const auto values = controls.frames(shown);
        ASSERT_EQ(values.size(), 1U) << shown.toStdString();
        const QRectF value = values.front();
        EXPECT_TRUE(QRectF(*window).contains(value)) << shown.toStdString();
        EXPECT_GE(value.left(), text.back().right()) << shown.toStdString();
        for (const QRectF& button : buttons) {
            EXPECT_FALSE(value.intersects(button)) << shown.toStdString();
        }
    }
    // The click meant for the player bar's button closes the sidebar again.
    ASSERT_TRUE(DesktopSession::clickAt(centreOf(lower(buttons))));
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return !controls.isShown(QStringLiteral("Recording details")); }, 10s));
    EXPECT_TRUE(app.isRunning());
}

TEST(HistoryWindow, AnEmptyHistorySaysSoAndOffersNothingToActOn) {
    RunningApp app;
    ASSERT_TRUE(openHistory(app)) << app.output().toStdString();
    AccessibleControls controls(app.processId());
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return accessibleTexts(app.processId()).contains(QStringLiteral("No recordings yet")); }, 10s));
    for (const char* control : {"Details", "Play", "Copy to clipboard", "Show in file manager"}) {
        EXPECT_EQ(controls.isEnabled(QString::fromLatin1(control)), std::optional<bool>(false)) << control;
    }
    EXPECT_EQ(controls.isEnabled(QStringLiteral("Search recordings")), std::optional<bool>(false));
}

TEST(HistoryWindow, OpensWhereItWasLeftAtTheNextStart) {
    RecordingFolders::make({1700000100, QStringLiteral("Buy milk and bread.")});
    const QRect placed(120, 90, 980, 640);
    QRect left;
    {
        RunningApp app;
        ASSERT_TRUE(openHistory(app)) << app.output().toStdString();
        ASSERT_TRUE(DesktopSession::placeWindow(QStringLiteral("History"), placed));
        const auto shown = DesktopSession::windowGeometry(QStringLiteral("History"));
        ASSERT_TRUE(shown.has_value());
        left = *shown;
        EXPECT_EQ(left.size(), placed.size());
        // The new frame is kept once the window has rested there, window still open.
        ASSERT_TRUE(TestEnvironment::waitUntil(
            [] {
                QFile file(UserDefaults::standardFilePath());
                return file.open(QIODevice::ReadOnly) && file.readAll().contains("\"windowFrame.History\"");
            },
            10s));
        TestEnvironment::waitUntil([] { return false; }, 1s);
        ASSERT_TRUE(app.sendSignal(SIGTERM));
        EXPECT_EQ(app.waitForExit(20s), 0);
    }
    RunningApp again;
    ASSERT_TRUE(openHistory(again)) << again.output().toStdString();
    const auto reopened = DesktopSession::windowGeometry(QStringLiteral("History"));
    ASSERT_TRUE(reopened.has_value());
    EXPECT_EQ(*reopened, left);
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
