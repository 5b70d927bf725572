/*
 * Runs the real history window on recording folders that each test writes to disk, from the list
 * and its search to the detail, the player and the metadata sidebar. A test makes its folders,
 * calls open(), which loads them through the HistoryManager, and then clicks, types or posts a
 * recordingSaved notification as the application would. Questions and errors go to a DesktopLog
 * instead of dialogs, so a test sets the answer beforehand and reads afterwards what was asked.
 * Loading and waveform reading finish later, so results are waited for and not read straight away.
 */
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
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

namespace {

using RecordingFolders::Broken;

// What the window asked and showed, with the answer to give to the question.
struct DesktopLog {
    // Agreeing is the default, so a deletion goes through unless the test sets this to false
    // first.
    bool agree = true;
    // What happens elsewhere while the question is open.
    std::function<void()> whileAsking;
    QStringList questions;
    QStringList errors;
    QStringList revealed;
};

// The callbacks hold a reference to the log, which must outlive the window they are given to. The
// question is noted first, then whileAsking runs, and only then is the answer read, so whileAsking
// can still change it.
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

// The order of the members matters: the window uses both the history and the log, and as the last
// one declared it is destroyed first.
class HistoryWindowTest : public testing::Test {
protected:
    // Waits until the detail shows a recording, so it needs at least one readable folder on disk.
    // Tests of an empty history build the window themselves, as this wait could not succeed there.
    // The failed assertion leaves only this helper, not the test that called it.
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
    // The row must exist, as the index is not checked. The condition that never holds simply gives
    // the window 20 ms to react to the click before the test goes on.
    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(rows()[size_t(row)], Qt::LeftButton, modifiers, QPoint(20, 10));
        TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(20));
    }
    // The value of a row of the metadata panel, by its label.
    QString metadataValue(const QString& label) const {
        for (QLabel* value :
             window->detail()->metadataView()->findChildren<QLabel*>(QStringLiteral("value"))) {
            // Each value label carries "label: " at the start of its accessible name, which ties
            // it to its row without relying on the layout.
            if (value->accessibleName().startsWith(label + QStringLiteral(": "))) {
                return value->text();
            }
        }
        return QStringLiteral("(no row)");
    }
    QString shownText() const {
        auto* text = window->detail()->textArea()->findChild<QLabel*>(QStringLiteral("shownText"));
        // The label exists only when the view shows one text. In the speakers view it is missing,
        // and the fixed text says so.
        return text ? text->text() : QStringLiteral("(segments)");
    }

    HistoryManager history;
    DesktopLog log;
    std::unique_ptr<HistoryWindow> window;
};

TEST_F(HistoryWindowTest, ShowsTheFirstFiftyThenAllWhenScrolledToTheEnd) {
    // The newest recording comes first, so "Recording 119" leads the list and "Recording 0" ends
    // it.
    RecordingFolders::makeMany(120, 1700000000);
    for (int i = 1; i <= 3; ++i) {
        // The three folders without metadata are dated later than all the others. If they were not
        // skipped they would stand at the top of the list.
        RecordingFolders::makeBroken(1800000000 + i, Broken::withoutMeta);
    }
    open();
    ASSERT_EQ(rows().size(), 50U);
    EXPECT_EQ(previews().front(), QStringLiteral("Recording 119"));
    EXPECT_TRUE(rows().front()->isSelected());
    // The count stays hidden while only the first fifty are loaded, since the total is not yet on
    // show.
    EXPECT_FALSE(window->list()->countLabel()->isVisible());

    QScrollBar* bar = window->list()->scrollArea()->verticalScrollBar();
    // Reaching the end of the scroll area is what asks for the rest; no other call is made. The
    // count that follows says 120 and not 123, so folders without metadata are left out of it too.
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
    // The window goes while the load it started is still under way. The history outlives it, and
    // the wait below lets that load finish; a callback still tied to the window would then touch a
    // destroyed object.
    window.reset();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return history.recordings().size() == 120; }));
}

TEST_F(HistoryWindowTest, SearchFindsResultRawTextAndAnswer) {
    // Each search below can match in one place only: "full stop" occurs in the raw text of the
    // first recording, and "please" in the answer of the second. Previews show the answer where
    // there is one, hence "Please call Anna" instead of "Call Anna".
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
                                           {"please", {"Please call Anna"}},
                                           {"", {"Buy milk.", "Please call Anna", "Milkshake recipe"}}}) {
        window->list()->searchField()->clear();
        // The keys arrive one by one, so the list is filtered after each of them. For the empty
        // case nothing is typed and clearing the field alone must bring all rows back.
        QTest::keyClicks(window->list()->searchField(), QString::fromUtf8(c.typed));
        EXPECT_EQ(previews(), c.shown) << c.typed;
    }
}

TEST_F(HistoryWindowTest, ShiftClickSelectsARangeAndConfirmedDeleteRemovesExactlyThose) {
    // The folders run from oldest to newest while the rows run the other way: row 1 is Recording 4
    // and row 3 is Recording 2.
    const auto folders = RecordingFolders::makeMany(6, 100);
    open();
    click(1);
    click(3, Qt::ShiftModifier);
    std::vector<bool> highlighted;
    for (RecordingRowView* row : rows()) {
        highlighted.push_back(row->isSelected());
    }
    EXPECT_EQ(highlighted, (std::vector<bool>{false, true, true, true, false, false}));
    // Extending the selection with Shift does not move the detail: it stays on Recording 4, the
    // row clicked first.
    EXPECT_EQ(window->detail()->recording()->metadata.result, QStringLiteral("Recording 4"));

    // After a refusal all six rows remain and so does the selection, because the next call deletes
    // the same three without a new click.
    log.agree = false;
    window->list()->deleteSelected();
    ASSERT_EQ(log.questions.size(), 1);
    EXPECT_TRUE(log.questions[0].startsWith(QStringLiteral("Delete 3 recordings?")));
    EXPECT_EQ(rows().size(), 6U);

    log.agree = true;
    window->list()->deleteSelected();
    EXPECT_EQ(previews(), (QStringList{"Recording 5", "Recording 1", "Recording 0"}));
    for (size_t i = 0; i < folders.size(); ++i) {
        // Recordings 2, 3 and 4 were selected, so exactly the folders 0, 1 and 5 must still be on
        // disk.
        EXPECT_EQ(QDir(folders[i]).exists(), i < 2 || i == 5) << folders[i].toStdString();
    }
    EXPECT_TRUE(log.errors.isEmpty());

    // Deleting the rest leaves an empty list and an empty detail.
    click(0);
    // Three rows are left, so the range from row 0 to row 2 covers all of them.
    click(2, Qt::ShiftModifier);
    window->list()->deleteSelected();
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(window->detail()->recording().has_value());
}

TEST_F(HistoryWindowTest, DetailFollowsTheRecordingAndCopiesTheShownText) {
    // The test keeps its own handle to the pasteboard so that it can make writes fail later on.
    auto pasteboard = std::make_shared<MemoryPasteboard>();
    setPasteboard(pasteboard);
    // Newest first, the rows become: 0 the plain recording, 1 the one with an answer, 2 the one
    // with two speakers. The last has an empty answer, so the ai view must not be offered for it.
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
    // With voice as the only view there is nothing to switch to, so the switch may be either
    // hidden or disabled.
    EXPECT_TRUE(detail->modeSwitch()->isHidden() || !detail->modeSwitch()->isEnabled());
    struct Case {
        int row;
        DisplayMode mode;
        std::vector<DisplayMode> options;
        QString copied;
    };
    using enum DisplayMode;
    // Row 0 is already on show after opening, so it comes last here: each click then really
    // changes the recording, and the view has to be chosen anew.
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
    // The recording has just opened in the ai view again. The first button of the switch belongs
    // to voice, the first of its options.
    auto* voiceSegment = detail->modeSwitch()->findChildren<QToolButton*>().front();
    QTest::mouseClick(voiceSegment, Qt::LeftButton);
    EXPECT_EQ(detail->displayMode(), voice);
    EXPECT_EQ(shownText(), QStringLiteral("with answer"));

    // A clipboard that refuses the text gets no "Copied".
    pasteboard->setFailWrites(true);
    // The copies above left the label visible. Hiding it by hand makes sure that the check below
    // sees only what the refused copy does.
    detail->copiedLabel()->hide();
    detail->copyToClipboard();
    EXPECT_FALSE(detail->copiedLabel()->isVisible());
    EXPECT_EQ(log.errors.size(), 1);

    // The sidebar shows the metadata and stays on for the next recording.
    QToolButton* sidebar = nullptr;
    // Other buttons may carry the same name while hidden, so the first visible one is taken.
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
    // The folder is written after the window has loaded, and the notification carries its path as
    // a file URL. Its time, 200, puts it above the three already there.
    const QString saved = RecordingFolders::make({200, QStringLiteral("Just dictated")});
    postNotification(AppEvent::recordingSaved, QVariant(QUrl::fromLocalFile(saved)));
    // Both conditions are waited for together, as the new row has to be there and be selected
    // before the detail is compared.
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return rows().size() == 4 && rows().front()->isSelected(); }));
    EXPECT_EQ(previews().front(), QStringLiteral("Just dictated"));
    EXPECT_EQ(window->detail()->recording()->metadata.result, QStringLiteral("Just dictated"));
}

TEST_F(HistoryWindowTest, ADictationSavedWhileTheDeleteQuestionIsOpenIsNotDeletedInstead) {
    const auto folders = RecordingFolders::makeMany(3, 100);
    open();
    // Row 2 is the oldest recording, Recording 0, whose folder is folders[0].
    click(2);
    ASSERT_EQ(window->detail()->recording()->metadata.result, QStringLiteral("Recording 0"));
    const QString saved = RecordingFolders::make({200, QStringLiteral("Just dictated")});
    log.whileAsking = [&] {
        // A dictation ends while the user reads the question: its recording becomes the selected one.
        postNotification(AppEvent::recordingSaved, QVariant(QUrl::fromLocalFile(saved)));
        // Runs inside deleteSelected(), before the answer is returned. Waiting until the new
        // recording is the selected one makes sure that the selection has changed by the time the
        // user's "yes" arrives.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] {
            return history.selectedRecording() &&
                   history.selectedRecording()->metadata.result == QStringLiteral("Just dictated");
        }));
    };
    window->list()->deleteSelected();
    ASSERT_EQ(log.questions.size(), 1);
    EXPECT_TRUE(QDir(saved).exists()) << "the recording just dictated was not asked about";
    EXPECT_TRUE(QDir(folders[0]).exists()) << "nothing is deleted that the answer did not name";
    // The agreement named one recording and the selection now holds another. Neither is deleted,
    // the user is told so once, and all four rows remain.
    ASSERT_EQ(log.errors.size(), 1);
    EXPECT_TRUE(log.errors[0].contains(QStringLiteral("nothing was deleted"))) << log.errors[0].toStdString();
    EXPECT_EQ(previews(), (QStringList{"Just dictated", "Recording 2", "Recording 1", "Recording 0"}));
}

TEST_F(HistoryWindowTest, ProcessAgainTranscribesTheAudioOrSaysWhyNot) {
    // The newer recording is the one with audio, so it is recordings()[0], and the one without is
    // recordings()[1].
    RecordingFolders::make({2, QStringLiteral("with audio")});
    RecordingFolders::makeBroken(1, Broken::withoutAudio);
    open();
    QList<QVariant> posted;
    // The observation is held in a variable for the length of the test, and declared after the
    // list it fills so that it ends before the list does.
    const Observation observation = observeNotificationScoped(
        AppEvent::startTranscribeFromFile, [&](const QVariant& object) { posted << object; });
    window->list()->processAgain(history.recordings()[0]);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(
        posted[0].toUrl(),
        QUrl::fromLocalFile(QDir(history.recordings()[0].folderURL).filePath(QStringLiteral("output.wav"))));
    window->list()->processAgain(history.recordings()[1]);
    // Still one: for missing audio nothing is posted, and the user gets an error instead.
    EXPECT_EQ(posted.size(), 1);
    ASSERT_EQ(log.errors.size(), 1);
    EXPECT_TRUE(log.errors[0].contains(QStringLiteral("missing")));
}

TEST_F(HistoryWindowTest, WaveformReadsTheFileOncePerBurstOfWidthChanges) {
    RecordingFolders::make({1, QStringLiteral("tone"), {}, {}, {}, 3.0});
    open();
    RecordingWaveformView* waveform = window->detail()->playerBar()->waveform();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !waveform->heights().empty(); }));
    // Opening the window has already caused at least one read, so the test counts from here.
    const int before = waveform->readsStarted();
    // Ten widths from 500 to 590 are set with no event handled in between, as happens while a
    // window is dragged to a new size. Only the last should matter: 590 / 5 = 118 bars.
    for (int width = 500; width < 600; width += 10) {
        waveform->setAvailableWidth(width);
    }
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return waveform->readsStarted() > before; }));
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return waveform->heights().size() == size_t(WaveformBars::segmentCount(590)); }));
    // Nothing is expected to happen in these 300 ms. They give a surplus read the time to start,
    // so that the exact count below means something.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(waveform->readsStarted(), before + 1);
    EXPECT_EQ(*std::max_element(waveform->heights().begin(), waveform->heights().end()), 50);

    // A click on a bar seeks to its start: nothing plays yet, so only the shown time moves.
    const double perBar = WaveformBars::secondsPerBar(3000, waveform->heights().size());
    // Bars lie 3 pixels apart here, so x = 121 falls within bar 40, which covers 120 to 122. With
    // 118 bars over 3 s that bar starts at 40 * 3 / 118, about 1.02 s, hence "00:01" below.
    QTest::mouseClick(waveform, Qt::LeftButton, Qt::NoModifier, QPoint(3 * 40 + 1, 25));
    EXPECT_NEAR(window->detail()->playbackTime(), 40 * perBar, 1e-9);
    EXPECT_EQ(window->detail()->playerBar()->elapsedText(), QStringLiteral("00:01"));
    EXPECT_EQ(window->detail()->playerBar()->totalText(), QStringLiteral("00:03"));
}

TEST_F(HistoryWindowTest, AnEmptyHistoryShowsNoRowsAndAnEmptyDetail) {
    window = std::make_unique<HistoryWindow>(history, recordingDesktop(log));
    window->present();
    history.loadRecordings();
    // There is no event to wait for when nothing is loaded, so the window simply gets 50 ms in
    // which a wrong row could appear.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(window->list()->countLabel()->isVisible());
    EXPECT_FALSE(window->detail()->recording().has_value());
}

// The controls a user could act on in the detail: none of them may work without a recording.
QList<QWidget*> detailControls(HistoryDetailView* detail) {
    QList<QWidget*> controls;
    for (QAbstractButton* button : detail->findChildren<QAbstractButton*>()) {
        // Visibility is judged relative to the detail, so buttons that the detail itself hides are
        // left out and the state of the window around it plays no part.
        if (button->isVisibleTo(detail)) {
            controls << button;
        }
    }
    return controls;
}

// Brings widgets with different parents into the coordinates of one window, so that their
// rectangles can be compared. The window must be an ancestor of the widget, as mapTo() requires.
QRect inWindow(const QWidget* widget, const QWidget* window) {
    return {widget->mapTo(window, QPoint(0, 0)), widget->size()};
}

// Whether the label shows all of its text: one line as wide as it, or wrapped lines that all fit
// and no word wider than the label.
bool showsAllOfItsText(const QLabel* label) {
    const int width = label->contentsRect().width();
    if (!label->wordWrap()) {
        return label->fontMetrics().horizontalAdvance(label->text()) <= width;
    }
    // A word wider than the label cannot be wrapped and would be cut at the side. The height check
    // below need not notice that, so words are measured one by one first.
    for (const QString& word : label->text().split(u' ', Qt::SkipEmptyParts)) {
        if (label->fontMetrics().horizontalAdvance(word) > width) {
            return false;
        }
    }
    return label->heightForWidth(label->width()) <= label->height();
}

TEST_F(HistoryWindowTest, TheSidebarHasAColumnOfItsOwnWithEveryValueReadable) {
    // Long names, a prompt of sixty sentences and a duration of over an hour strain the sidebar.
    // 3,725,000 ms is 3725 s, that is 1 h 2 min 5 s.
    RecordingFolders::Spec spec(1, QStringLiteral("what was said"), {}, QStringLiteral("Rewritten."), {},
                                2.0);
    spec.edit = [](RecordingMetadata& metadata) {
        metadata.duration = 3'725'000;
        metadata.modeName = QStringLiteral("Customer support answers in a friendly but firm tone, v2");
        metadata.modelName = QStringLiteral("Nova 2 (Cloud)");
        metadata.languageModelName = QStringLiteral("A language model with a remarkably long display name x");
        metadata.prompt = QStringLiteral("Rewrite the transcript as a polite answer. ").repeated(60);
    };
    RecordingFolders::make(spec);
    open();
    window->resize(900, 752);
    TestEnvironment::processEvents();
    HistoryDetailView* detail = window->detail();
    QToolButton* toggle = nullptr;
    for (QToolButton* button : detail->playerBar()->findChildren<QToolButton*>()) {
        if (button->accessibleName() == QStringLiteral("Details")) {
            toggle = button;
        }
    }
    ASSERT_NE(toggle, nullptr);
    // The first turn uses the size set above, the second the smallest the window allows. Each turn
    // opens the sidebar with a click and closes it with another, so the next one starts with it
    // closed.
    for (const bool smallest : {false, true}) {
        QTest::mouseClick(toggle, Qt::LeftButton);
        ASSERT_TRUE(detail->metadataView()->isVisible());
        TestEnvironment::processEvents();
        if (smallest) {
            // Done with the sidebar open, so that the smallest size is the one that has to make
            // room for it.
            window->resize(window->minimumSizeHint());
            TestEnvironment::processEvents();
        }
        const QRect panel = inWindow(detail->metadataView(), window.get());
        EXPECT_TRUE(window->rect().contains(panel)) << smallest;
        // The sidebar may overlap neither the list nor the main part of the detail: it needs space
        // of its own and must not lie on top of them.
        for (QWidget* other :
             {static_cast<QWidget*>(window->list()), detail->findChild<QWidget*>("detailMain")}) {
            EXPECT_FALSE(inWindow(other, window.get()).intersects(panel)) << smallest;
        }
        const auto labels = detail->metadataView()->findChildren<QLabel*>();
        // Guards the loop below, which would pass without checking anything if the labels were not
        // found.
        ASSERT_GT(labels.size(), 20);
        for (const QLabel* label : labels) {
            // The prompt is left out because it is far longer than the space it has; hidden and
            // empty labels have nothing to read.
            if (!label->isVisible() || label->text().isEmpty() || label->accessibleName() == "Prompt") {
                continue;
            }
            const QRect place = inWindow(label, window.get());
            EXPECT_TRUE(place.left() >= panel.left() && place.right() <= panel.right())
                << label->text().toStdString() << (smallest ? " at the smallest size" : "");
            EXPECT_TRUE(showsAllOfItsText(label))
                << label->text().toStdString() << (smallest ? " at the smallest size" : "");
            // At the smallest size the values need only fit the panel's width. That they also lie
            // within the window's height is asked of the larger size alone.
            if (!smallest) {
                EXPECT_TRUE(window->rect().contains(place)) << label->text().toStdString();
            }
        }
        EXPECT_EQ(metadataValue(QStringLiteral("Duration")), QStringLiteral(" 1h  2m  5s"));
        // The list beside it: every row within its column, its texts whole or elided.
        const QRect viewport = inWindow(window->list()->scrollArea()->viewport(), window.get());
        for (RecordingRowView* row : rows()) {
            EXPECT_LE(inWindow(row, window.get()).right(), viewport.right()) << smallest;
            for (const QLabel* label : row->findChildren<QLabel*>()) {
                EXPECT_TRUE(showsAllOfItsText(label) || label->text().endsWith(QStringLiteral("…")))
                    << label->text().toStdString() << (smallest ? " at the smallest size" : "");
            }
        }
        // The click meant for the sidebar's button reaches it, and closes the sidebar.
        const QPoint centre = toggle->mapTo(window.get(), toggle->rect().center());
        // childAt() returns the topmost widget at that point. Were the sidebar or anything else
        // lying over the button, it would be found instead and the click would miss.
        QWidget* hit = window->childAt(centre);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit, toggle) << smallest;
        QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFrom(window.get(), centre));
        EXPECT_FALSE(detail->metadataView()->isVisible()) << smallest;
    }
}

TEST_F(HistoryWindowTest, EmptyStatesSaySoAndLeaveNothingToActOn) {
    // No recordings: the list says so, and neither the search nor the detail can be used.
    window = std::make_unique<HistoryWindow>(history, recordingDesktop(log));
    window->present();
    history.loadRecordings();
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    auto* emptyState = window->list()->findChild<QLabel*>(QStringLiteral("emptyState"));
    ASSERT_NE(emptyState, nullptr);
    ASSERT_TRUE(emptyState->isVisible());
    EXPECT_EQ(emptyState->text(), QStringLiteral("No recordings yet"));
    EXPECT_FALSE(window->list()->searchField()->isEnabled());
    // Without a single control the loop below would pass while proving nothing.
    ASSERT_FALSE(detailControls(window->detail()).isEmpty());
    for (QWidget* control : detailControls(window->detail())) {
        EXPECT_FALSE(control->isEnabled()) << control->accessibleName().toStdString();
    }
    // The wish to see the sidebar is kept although there is nothing to describe yet: the panel
    // appears by itself once a recording arrives, as checked further down.
    window->detail()->setSidebarShown(true);
    EXPECT_FALSE(window->detail()->metadataView()->isVisible()) << "there is no recording to describe";

    // A dictation arrives: its row replaces the message, and the detail shows it.
    const QString saved = RecordingFolders::make({200, QStringLiteral("Just dictated")});
    postNotification(AppEvent::recordingSaved, QVariant(QUrl::fromLocalFile(saved)));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return window->detail()->recording().has_value(); }));
    EXPECT_FALSE(emptyState->isVisible());
    EXPECT_TRUE(window->list()->searchField()->isEnabled());
    EXPECT_TRUE(window->detail()->metadataView()->isVisible());
    window->detail()->setSidebarShown(false);

    // A search that keeps no row: the list says so and the detail empties, until it is cleared.
    QTest::keyClicks(window->list()->searchField(), QStringLiteral("no such words"));
    // No wait is needed, as the search filters on each key. The recording still exists; only the
    // filter hides it, and the detail must let go of it together with its length and waveform.
    EXPECT_TRUE(rows().empty());
    ASSERT_TRUE(emptyState->isVisible());
    EXPECT_EQ(emptyState->text(), QStringLiteral("No recordings match"));
    EXPECT_FALSE(window->detail()->recording().has_value());
    EXPECT_EQ(window->detail()->playerBar()->totalText(), QStringLiteral("00:00")) << "nothing of it is left";
    EXPECT_TRUE(window->detail()->playerBar()->waveform()->heights().empty());
    for (QWidget* control : detailControls(window->detail())) {
        EXPECT_FALSE(control->isEnabled()) << control->accessibleName().toStdString();
    }
    EXPECT_TRUE(window->list()->searchField()->isEnabled()) << "the search can still be changed";
    // Clearing the search has to select a recording again, not just bring the row back, since the
    // detail had been emptied.
    window->list()->searchField()->clear();
    EXPECT_FALSE(emptyState->isVisible());
    ASSERT_TRUE(window->detail()->recording().has_value());
    EXPECT_EQ(window->detail()->recording()->metadata.result, QStringLiteral("Just dictated"));
}

TEST_F(HistoryWindowTest, AfterEveryRecordingIsDeletedTheNextOneShowsInAViewItOffers) {
    RecordingFolders::make({2, QStringLiteral("answered"), {}, QStringLiteral("The answer.")});
    RecordingFolders::make({1, QStringLiteral("plain")});
    open();
    // The recording shown at opening starts in voice. Leaving row 0 and coming back makes it open
    // in ai, the view its answer calls for.
    click(1);
    click(0);
    ASSERT_EQ(window->detail()->displayMode(), DisplayMode::ai);
    // Extends the selection from row 0 to row 1, which takes in everything.
    click(1, Qt::ShiftModifier);
    window->list()->deleteSelected();
    ASSERT_TRUE(rows().empty());

    const QString saved = RecordingFolders::make({200, QStringLiteral("Just dictated")});
    postNotification(AppEvent::recordingSaved, QVariant(QUrl::fromLocalFile(saved)));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return window->detail()->recording().has_value(); }));
    // The view last used was ai, which the new recording does not offer as it has no answer.
    // Keeping it would show an empty text.
    EXPECT_EQ(window->detail()->displayMode(), DisplayMode::voice);
    EXPECT_EQ(shownText(), QStringLiteral("Just dictated"));
}

TEST_F(HistoryWindowTest, RowsAreOneLineOfPlainTextEachAsHighAsTheOthers) {
    // The heading, the blank line and the line breaks in these texts would make rows of different
    // heights if they reached the label.
    RecordingFolders::make({3,
                            QStringLiteral("summarise"),
                            {},
                            QStringLiteral("# Weekly summary\n\nThis is **bold**,\nand this is *not*.")});
    RecordingFolders::make({2, QStringLiteral("A plain one.")});
    RecordingFolders::make({1, QStringLiteral("first line\nsecond line\n\nthird line")});
    open();
    EXPECT_EQ(previews(), (QStringList{"Weekly summary This is bold, and this is not.", "A plain one.",
                                       "first line second line third line"}));
    for (RecordingRowView* row : rows()) {
        EXPECT_EQ(row->height(), rows().front()->height()) << row->previewText().toStdString();
        auto* preview = row->findChild<QLabel*>(QStringLiteral("preview"));
        ASSERT_NE(preview, nullptr);
        EXPECT_FALSE(preview->text().contains(u'\n'));
    }
    // A date of another year says which.
    const int lastYear = QDate::currentDate().year() - 1;
    // Noon UTC on 27 December is far enough from the turn of the year that no local time zone can
    // move the date into another one.
    RecordingFolders::make(
        {QDateTime(QDate(lastYear, 12, 27), QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch(),
         QStringLiteral("From last December")});
    RecordingFolders::make({QDateTime::currentSecsSinceEpoch() - 60, QStringLiteral("From today")});
    history.loadRecordings();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return rows().size() == 5; }));
    const auto dateOf = [&](const char* preview) {
        for (RecordingRowView* row : rows()) {
            if (row->previewText() == QString::fromUtf8(preview)) {
                // The row's second label is the one that holds the date.
                return row->findChildren<QLabel*>().value(1)->text();
            }
        }
        return QStringLiteral("(no row)");
    };
    // lastYear + 1 is the current year, which a date from this year leaves out.
    EXPECT_FALSE(dateOf("From today").contains(QString::number(lastYear + 1)))
        << dateOf("From today").toStdString();
    EXPECT_TRUE(dateOf("From last December").endsWith(QStringLiteral(" ") + QString::number(lastYear)))
        << dateOf("From last December").toStdString();

    // A preview longer than its row ends in an ellipsis.
    window->resize(700, 600);
    TestEnvironment::processEvents();
    auto* preview = rows().front()->findChild<QLabel*>(QStringLiteral("preview"));
    EXPECT_TRUE(preview->text().endsWith(QStringLiteral("…"))) << preview->text().toStdString();
}

TEST_F(HistoryWindowTest, ThePlayerShowsHoursOfARecordingOfAnHourOrMore) {
    // The file holds 2 s of sound while the metadata claims 3725 s. The total of 1:02:05 expected
    // below therefore comes from the metadata, not from the audio.
    RecordingFolders::Spec longOne(2, QStringLiteral("an interview"), {}, {}, {}, 2.0);
    longOne.edit = [](RecordingMetadata& metadata) { metadata.duration = 3'725'000; };
    RecordingFolders::make(longOne);
    RecordingFolders::make({1, QStringLiteral("a note"), {}, {}, {}, 65.0});
    open();
    RecordingAudioPlayerBar* bar = window->detail()->playerBar();
    // Looks for a visible label with exactly this text and checks that it is wide enough for it.
    // If there is no such label the answer is false, so a text that is not shown fails as well.
    const auto fits = [&](const QString& text) {
        for (QLabel* label : bar->findChildren<QLabel*>()) {
            if (label->text() == text && label->isVisible()) {
                return label->width() >= label->fontMetrics().horizontalAdvance(text);
            }
        }
        return false;
    };
    struct Case {
        int row;
        double seekTo;
        QString elapsed;
        QString total;
    };
    // The total decides the format of both times: in a recording of an hour or more even the start
    // reads "0:00:00", while a shorter one has no hours at all. Fractions are dropped and not
    // rounded, so 61.9 s shows as "01:01" and 125.4 s as "0:02:05".
    for (const Case& c : {Case{0, 0, "0:00:00", "1:02:05"}, Case{0, 125.4, "0:02:05", "1:02:05"},
                          Case{1, 0, "00:00", "01:05"}, Case{1, 61.9, "01:01", "01:05"}}) {
        click(c.row);
        window->detail()->seek(c.seekTo);
        EXPECT_EQ(bar->elapsedText(), c.elapsed) << c.row << " at " << c.seekTo;
        EXPECT_EQ(bar->totalText(), c.total) << c.row;
        EXPECT_TRUE(fits(c.elapsed)) << c.elapsed.toStdString();
        EXPECT_TRUE(fits(c.total)) << c.total.toStdString();
    }
    // The metadata panel says the same length in words.
    window->detail()->setSidebarShown(true);
    // The last case left the shorter recording on show, so the long one is selected again before
    // its duration is read.
    click(0);
    EXPECT_EQ(metadataValue(QStringLiteral("Duration")), QStringLiteral(" 1h  2m  5s"));
}

} // namespace
