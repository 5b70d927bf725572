#include "Views/History/HistoryWindow.h"

#include "Context/ClipboardText.h"
#include "Core/AppEvents.h"
#include "History/HistoryManager.h"
#include "Views/History/DisplayModeSwitch.h"
#include "Views/History/HistoryDetailView.h"
#include "Views/History/HistoryListView.h"
#include "Views/History/RecordingAudioPlayerBar.h"
#include "Views/History/RecordingMetadataView.h"
#include "Views/History/RecordingRowView.h"
#include "Views/History/RecordingWaveformView.h"
#include "Views/History/WaveformBars.h"
#include "support/MemoryPasteboard.h"
#include "support/RecordingFolders.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

namespace {

using RecordingFolders::Broken;

// What the window asked and showed, with the answer to give to the question.
struct DesktopLog {
    bool agree = true;
    // What happens elsewhere while the question is open.
    std::function<void()> whileAsking;
    QStringList questions;
    QStringList errors;
    QStringList revealed;
};

HistoryDesktop recordingDesktop(DesktopLog& log) {
    return {[&log](QWidget*, const QString& question, const QString&) {
                log.questions << question;
                if (log.whileAsking) {
                    log.whileAsking();
                }
                return log.agree;
            },
            [&log](QWidget*, const QString&, const QString& message) { log.errors << message; },
            [&log](const QString& folder) {
                log.revealed << folder;
                return true;
            }};
}

class HistoryWindowTest : public testing::Test {
protected:
    void open() {
        window = std::make_unique<HistoryWindow>(history, recordingDesktop(log));
        window->present();
        history.loadRecordings();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return window->detail()->recording().has_value(); }));
    }
    std::vector<RecordingRowView*> rows() const { return window->list()->rows(); }
    QStringList previews() const {
        QStringList texts;
        for (RecordingRowView* row : rows()) {
            texts << row->previewText();
        }
        return texts;
    }
    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(rows()[size_t(row)], Qt::LeftButton, modifiers, QPoint(20, 10));
        TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(20));
    }
    QString shownText() const {
        auto* text = window->detail()->textArea()->findChild<QLabel*>(QStringLiteral("shownText"));
        return text ? text->text() : QStringLiteral("(segments)");
    }

    HistoryManager history;
    DesktopLog log;
    std::unique_ptr<HistoryWindow> window;
};

TEST_F(HistoryWindowTest, ShowsTheFirstFiftyThenAllWhenScrolledToTheEnd) {
    RecordingFolders::makeMany(120, 1700000000);
    for (int i = 1; i <= 3; ++i) {
        RecordingFolders::makeBroken(1800000000 + i, Broken::withoutMeta);
    }
    open();
    ASSERT_EQ(rows().size(), 50U);
    EXPECT_EQ(previews().front(), QStringLiteral("Recording 119"));
    EXPECT_TRUE(rows().front()->isSelected());
    EXPECT_FALSE(window->list()->countLabel()->isVisible());

    QScrollBar* bar = window->list()->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return rows().size() == 120; }));
    EXPECT_EQ(previews().back(), QStringLiteral("Recording 0"));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return window->list()->countLabel()->isVisible(); }));
    EXPECT_EQ(window->list()->countLabel()->text(), QStringLiteral("120 recordings"));
}

TEST_F(HistoryWindowTest, AWindowClosedWhileAllRecordingsLoadIsNotCalledBackWhenTheyArrive) {
    RecordingFolders::makeMany(120, 1700000000);
    open();
    QScrollBar* bar = window->list()->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    window.reset();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return history.recordings().size() == 120; }));
}

TEST_F(HistoryWindowTest, SearchFindsResultAndRawText) {
    RecordingFolders::make({3, QStringLiteral("Buy milk."), QStringLiteral("buy milk full stop")});
    RecordingFolders::make({2, QStringLiteral("Call Anna"), {}, QStringLiteral("Please call Anna")});
    RecordingFolders::make({1, QStringLiteral("Milkshake recipe")});
    open();
    struct Case {
        const char* typed;
        QStringList shown;
    };
    for (const Case& c : std::vector<Case>{{"MILK", {"Buy milk.", "Milkshake recipe"}},
                                           {"full stop", {"Buy milk."}},
                                           {"please", {}},
                                           {"", {"Buy milk.", "Please call Anna", "Milkshake recipe"}}}) {
        window->list()->searchField()->clear();
        QTest::keyClicks(window->list()->searchField(), QString::fromUtf8(c.typed));
        EXPECT_EQ(previews(), c.shown) << c.typed;
    }
}

TEST_F(HistoryWindowTest, ShiftClickSelectsARangeAndConfirmedDeleteRemovesExactlyThose) {
    const auto folders = RecordingFolders::makeMany(6, 100);
    open();
    click(1);
    click(3, Qt::ShiftModifier);
    std::vector<bool> highlighted;
    for (RecordingRowView* row : rows()) {
        highlighted.push_back(row->isSelected());
    }
    EXPECT_EQ(highlighted, (std::vector<bool>{false, true, true, true, false, false}));
    EXPECT_EQ(window->detail()->recording()->metadata.result, QStringLiteral("Recording 4"));

    log.agree = false;
    window->list()->deleteSelected();
    ASSERT_EQ(log.questions.size(), 1);
    EXPECT_TRUE(log.questions[0].startsWith(QStringLiteral("Delete 3 recordings?")));
    EXPECT_EQ(rows().size(), 6U);

    log.agree = true;
    window->list()->deleteSelected();
    EXPECT_EQ(previews(), (QStringList{"Recording 5", "Recording 1", "Recording 0"}));
    for (size_t i = 0; i < folders.size(); ++i) {
        EXPECT_EQ(QDir(folders[i]).exists(), i < 2 || i == 5) << folders[i].toStdString();
    }
    EXPECT_TRUE(log.errors.isEmpty());

    // Deleting the rest leaves an empty list and an empty detail.
    click(0);
    click(2, Qt::ShiftModifier);
    window->list()->deleteSelected();
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(window->detail()->recording().has_value());
}

TEST_F(HistoryWindowTest, DetailFollowsTheRecordingAndCopiesTheShownText) {
    auto pasteboard = std::make_shared<MemoryPasteboard>();
    setPasteboard(pasteboard);
    RecordingFolders::make({4, QStringLiteral("plain only")});
    RecordingFolders::make({3,
                            QStringLiteral("with answer"),
                            {},
                            QStringLiteral("The answer."),
                            {{QStringLiteral("with"), 0, 1, std::nullopt, 0}}});
    RecordingFolders::make(
        {2,
         QStringLiteral("two speakers"),
         {},
         QString(),
         {{QStringLiteral("Hi"), 0, 1, std::nullopt, 0}, {QStringLiteral("there"), 1, 2, std::nullopt, 1}}});
    open();
    HistoryDetailView* detail = window->detail();
    // The first recording shown opens in voice.
    EXPECT_EQ(detail->displayMode(), DisplayMode::voice);
    EXPECT_TRUE(detail->modeSwitch()->isHidden() || !detail->modeSwitch()->isEnabled());
    struct Case {
        int row;
        DisplayMode mode;
        std::vector<DisplayMode> options;
        QString copied;
    };
    using enum DisplayMode;
    for (const Case& c :
         std::vector<Case>{{1, ai, {voice, speakers, ai}, "The answer."},
                           {2, speakers, {voice, speakers}, "Speaker 1: Hi\n\nSpeaker 2: there\n\n"},
                           {0, voice, {voice}, "plain only"}}) {
        click(c.row);
        EXPECT_EQ(detail->displayMode(), c.mode) << c.row;
        EXPECT_EQ(detail->modeSwitch()->options(), c.options) << c.row;
        EXPECT_EQ(detail->modeSwitch()->isEnabled(), c.options.size() > 1) << c.row;
        detail->copyToClipboard();
        EXPECT_EQ(readClipboardText(), c.copied) << c.row;
        EXPECT_TRUE(detail->copiedLabel()->isVisible());
    }
    // The user's choice of view stands within one recording.
    click(1);
    auto* voiceSegment = detail->modeSwitch()->findChildren<QToolButton*>().front();
    QTest::mouseClick(voiceSegment, Qt::LeftButton);
    EXPECT_EQ(detail->displayMode(), voice);
    EXPECT_EQ(shownText(), QStringLiteral("with answer"));

    // A clipboard that refuses the text gets no "Copied".
    pasteboard->setFailWrites(true);
    detail->copiedLabel()->hide();
    detail->copyToClipboard();
    EXPECT_FALSE(detail->copiedLabel()->isVisible());
    EXPECT_EQ(log.errors.size(), 1);

    // The sidebar shows the metadata and stays on for the next recording.
    QToolButton* sidebar = nullptr;
    for (QToolButton* button : detail->findChildren<QToolButton*>()) {
        if (button->accessibleName() == QStringLiteral("Details") && button->isVisible()) {
            sidebar = button;
            break;
        }
    }
    ASSERT_NE(sidebar, nullptr);
    QTest::mouseClick(sidebar, Qt::LeftButton);
    EXPECT_TRUE(detail->metadataView()->isVisible());
    click(2);
    EXPECT_TRUE(detail->metadataView()->isVisible());
}

TEST_F(HistoryWindowTest, ADictationSavedWhileOpenAppearsAtTheTop) {
    RecordingFolders::makeMany(3, 100);
    open();
    const QString saved = RecordingFolders::make({200, QStringLiteral("Just dictated")});
    postNotification(AppEvent::recordingSaved, QVariant(QUrl::fromLocalFile(saved)));
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return rows().size() == 4 && rows().front()->isSelected(); }));
    EXPECT_EQ(previews().front(), QStringLiteral("Just dictated"));
    EXPECT_EQ(window->detail()->recording()->metadata.result, QStringLiteral("Just dictated"));
}

TEST_F(HistoryWindowTest, ADictationSavedWhileTheDeleteQuestionIsOpenIsNotDeletedInstead) {
    const auto folders = RecordingFolders::makeMany(3, 100);
    open();
    click(2);
    ASSERT_EQ(window->detail()->recording()->metadata.result, QStringLiteral("Recording 0"));
    const QString saved = RecordingFolders::make({200, QStringLiteral("Just dictated")});
    log.whileAsking = [&] {
        // A dictation ends while the user reads the question: its recording becomes the selected one.
        postNotification(AppEvent::recordingSaved, QVariant(QUrl::fromLocalFile(saved)));
        ASSERT_TRUE(TestEnvironment::waitUntil([&] {
            return history.selectedRecording() &&
                   history.selectedRecording()->metadata.result == QStringLiteral("Just dictated");
        }));
    };
    window->list()->deleteSelected();
    ASSERT_EQ(log.questions.size(), 1);
    EXPECT_TRUE(QDir(saved).exists()) << "the recording just dictated was not asked about";
    EXPECT_TRUE(QDir(folders[0]).exists()) << "nothing is deleted that the answer did not name";
    ASSERT_EQ(log.errors.size(), 1);
    EXPECT_TRUE(log.errors[0].contains(QStringLiteral("nothing was deleted"))) << log.errors[0].toStdString();
    EXPECT_EQ(previews(), (QStringList{"Just dictated", "Recording 2", "Recording 1", "Recording 0"}));
}

TEST_F(HistoryWindowTest, ProcessAgainTranscribesTheAudioOrSaysWhyNot) {
    RecordingFolders::make({2, QStringLiteral("with audio")});
    RecordingFolders::makeBroken(1, Broken::withoutAudio);
    open();
    QList<QVariant> posted;
    const Observation observation = observeNotificationScoped(
        AppEvent::startTranscribeFromFile, [&](const QVariant& object) { posted << object; });
    window->list()->processAgain(history.recordings()[0]);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(
        posted[0].toUrl(),
        QUrl::fromLocalFile(QDir(history.recordings()[0].folderURL).filePath(QStringLiteral("output.wav"))));
    window->list()->processAgain(history.recordings()[1]);
    EXPECT_EQ(posted.size(), 1);
    ASSERT_EQ(log.errors.size(), 1);
    EXPECT_TRUE(log.errors[0].contains(QStringLiteral("missing")));
}

TEST_F(HistoryWindowTest, WaveformReadsTheFileOncePerBurstOfWidthChanges) {
    RecordingFolders::make({1, QStringLiteral("tone"), {}, {}, {}, 3.0});
    open();
    RecordingWaveformView* waveform = window->detail()->playerBar()->waveform();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !waveform->heights().empty(); }));
    const int before = waveform->readsStarted();
    for (int width = 500; width < 600; width += 10) {
        waveform->setAvailableWidth(width);
    }
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return waveform->readsStarted() > before; }));
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return waveform->heights().size() == size_t(WaveformBars::segmentCount(590)); }));
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(waveform->readsStarted(), before + 1);
    EXPECT_EQ(*std::max_element(waveform->heights().begin(), waveform->heights().end()), 50);

    // A click on a bar seeks to its start: nothing plays yet, so only the shown time moves.
    const double perBar = WaveformBars::secondsPerBar(3000, waveform->heights().size());
    QTest::mouseClick(waveform, Qt::LeftButton, Qt::NoModifier, QPoint(3 * 40 + 1, 25));
    EXPECT_NEAR(window->detail()->playbackTime(), 40 * perBar, 1e-9);
    EXPECT_EQ(window->detail()->playerBar()->elapsedText(), QStringLiteral("00:01"));
    EXPECT_EQ(window->detail()->playerBar()->totalText(), QStringLiteral("00:03"));
}

TEST_F(HistoryWindowTest, AnEmptyHistoryShowsNoRowsAndAnEmptyDetail) {
    window = std::make_unique<HistoryWindow>(history, recordingDesktop(log));
    window->present();
    history.loadRecordings();
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(window->list()->countLabel()->isVisible());
    EXPECT_FALSE(window->detail()->recording().has_value());
}

} // namespace
