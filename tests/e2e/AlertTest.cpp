// The real application's alerts on the session's desktop, as a user meets them: an alert of a
// failed dictation appears without taking the keyboard from the text field, stands clear of the
// recording window, takes the place of the same alert of an earlier dictation, and once clicked is
// answered with Return, which reaches nothing behind it. A file handed over that cannot be read is
// named in an alert and leaves no recording behind.

#include "Models/Model.h"
#include "support/DesktopSession.h"
#include "support/DictationSession.h"
#include "support/SoundFiles.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sndfile.h>

namespace {

using namespace std::chrono_literals;

// The alerts' windows carry the program's name, as its tray icon does; the icon is the small one.
std::vector<DesktopSession::ShownWindow> shownAlerts() {
    std::vector<DesktopSession::ShownWindow> alerts;
    for (const auto& window : DesktopSession::shownWindows(QStringLiteral("parlavinetto"))) {
        if (window.frame.width() > 100 && window.frame.height() > 60) {
            alerts.push_back(window);
        }
    }
    return alerts;
}

Mode cloudMode() {
    Mode mode;
    mode.key = QStringLiteral("cloud");
    mode.name = QStringLiteral("Cloud");
    mode.voiceModelID = Model::pvDeepgramNova2().id;
    return mode;
}

TEST(Alerts, AFailedDictationsAlertIsAnsweredWithReturnOnceClickedAndNothingCoversIt) {
    // No key for the speech service: the dictation fails with an alert and delivers nothing.
    DictationSession session;
    ASSERT_TRUE(session.useMode(cloudMode()));
    const QString speech = DictationSession::speechFile(QStringLiteral("hello from the test"), "speech.wav");
    ASSERT_TRUE(session.launch()) << session.app().output().toStdString();
    const QString failed = RunningApp::loggedLine(QStringLiteral("Alert: Could not transcribe audio"));

    for (int dictation = 1; dictation <= 2; ++dictation) {
        SCOPED_TRACE(dictation);
        ASSERT_TRUE(session.dictate(speech)) << session.app().output().toStdString();
        ASSERT_TRUE(TestEnvironment::waitUntil(
            [&] { return session.app().lines().count(failed) == dictation; }, 120s))
            << session.app().output().toStdString();
        ASSERT_TRUE(TestEnvironment::waitUntil([] { return shownAlerts().size() == 1; }, 20s))
            << "the alert of the second dictation takes the place of the first: " << shownAlerts().size();
        TestEnvironment::waitUntil([] { return false; }, 500ms);
        EXPECT_EQ(DictationSession::activeWindowTitle(), QStringLiteral("Notes"))
            << "the alert took no focus";
        const QRect alert = shownAlerts().front().frame;
        for (const auto& recording : DesktopSession::shownWindows(QStringLiteral("parlavinetto recording"))) {
            EXPECT_FALSE(recording.frame.intersects(alert))
                << "the recording window covers the alert: alert (" << alert.x() << ", " << alert.y() << ", "
                << alert.width() << ", " << alert.height() << "), recording window (" << recording.frame.x()
                << ", " << recording.frame.y() << ", " << recording.frame.width() << ", "
                << recording.frame.height() << ")";
        }
    }

    const QString alertId = shownAlerts().front().id;
    ASSERT_TRUE(DesktopSession::clickInWindow(alertId, 40, 12));
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [] { return DictationSession::activeWindowTitle() == QStringLiteral("parlavinetto"); }, 10s))
        << DictationSession::activeWindowTitle().toStdString();
    ASSERT_TRUE(DictationSession::pressKeys(QStringLiteral("Return")));
    EXPECT_TRUE(TestEnvironment::waitUntil([] { return shownAlerts().empty(); }, 10s))
        << "Return answered the alert";
    TestEnvironment::waitUntil([] { return false; }, 500ms);
    EXPECT_EQ(session.field().reportedText(), QString()) << "no newline reached the text field";
    EXPECT_TRUE(session.app().isRunning());
}

TEST(Alerts, AFileThatCannotBeReadIsNamedInAnAlertAndLeavesNoRecording) {
    DictationSession session;
    ASSERT_TRUE(session.installLocalSpeechModel());
    const QString notes = TestEnvironment::home() + QStringLiteral("/notes.wav");
    TestFiles::writeFile(notes, "only text, not audio\n");
    const QString missing = TestEnvironment::home() + QStringLiteral("/missing.wav");
    ASSERT_TRUE(session.launch()) << session.app().output().toStdString();

    for (const QString& file : {notes, missing}) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_EQ(session.app().runAgain({file}), 0);
        QStringList texts;
        EXPECT_TRUE(TestEnvironment::waitUntil(
            [&] {
                texts = session.shownTexts();
                return std::any_of(texts.begin(), texts.end(), [&](const QString& text) {
                    return text.startsWith(file + QStringLiteral(" was not transcribed."));
                });
            },
            30s))
            << texts.join(QStringLiteral(" | ")).toStdString() << session.app().output().toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("Could not transcribe file")));
        EXPECT_TRUE(DictationSession::recordingFolders().isEmpty());
    }

    // A file of a container the audio library reads is transcribed.
    const QString caf = TestEnvironment::home() + QStringLiteral("/talk.caf");
    ASSERT_TRUE(SoundFiles::write(
        caf, SpeechSamples::padded(SpeechSamples::spoken(QStringLiteral("hello from the test")), 0.3, 0.3),
        16000, SF_FORMAT_CAF | SF_FORMAT_PCM_16));
    ASSERT_EQ(session.app().runAgain({caf}), 0);
    EXPECT_TRUE(
        TestEnvironment::waitUntil([] { return DesktopSession::finishedRecordings().size() == 1; }, 240s))
        << session.app().output().toStdString();

    // The recording window still shows that result: the next refusal's alert stands clear of it.
    const auto recording = DesktopSession::shownWindows(QStringLiteral("parlavinetto recording"));
    ASSERT_EQ(recording.size(), 1u);
    ASSERT_EQ(session.app().runAgain({notes}), 0);
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return !shownAlerts().empty(); }, 30s));
    TestEnvironment::waitUntil([] { return false; }, 1s);
    for (const auto& alert : shownAlerts()) {
        EXPECT_FALSE(alert.frame.intersects(recording.front().frame));
    }
}

} // namespace
