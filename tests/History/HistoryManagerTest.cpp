/*
 * Runs HistoryManager against real recording folders on disk, whose names are numbers of seconds.
 * loadRecordings fills the newest page before it returns, loadAllRecordings reports later through
 * a callback, and saved recordings arrive as notifications. Selections are applied some event loop
 * turns later, so the tests call settle before they read them. Many checks compare the exact list,
 * so the recordings folder has to be empty when a test starts.
 */
#include "History/HistoryManager.h"

#include "Core/AppEvents.h"
#include "support/RecordingFolders.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using RecordingFolders::Broken;

// Keeps the order of the list, so comparing the names also checks the sorting.
QStringList folderNames(const HistoryManager& history) {
    QStringList names;
    for (const Recording& recording : history.recordings()) {
        names << QDir(recording.folderURL).dirName();
    }
    return names;
}

// Waits until the scheduled selection (two main-queue turns) has been applied.
void settle() {
    for (int i = 0; i < 4; ++i) {
        TestEnvironment::processEvents();
    }
}

// Posts the save of `folder` and waits until the list shows it as `listed` tells.
void save(const QString& folder, const std::function<bool()>& listed) {
    postNotification(AppEvent::recordingSaved, QVariant(QUrl::fromLocalFile(folder)));
    ASSERT_TRUE(TestEnvironment::waitUntil(listed));
    settle();
}

// The result arrives through the event loop, so the wait has to keep it running until the callback
// has been called.
void loadAll(HistoryManager& history) {
    bool done = false;
    history.loadAllRecordings([&] { done = true; });
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return done; }));
}

TEST(HistoryManager, PagesTheNewestFiftyThenAllSkippingFoldersWithoutMetadata) {
    RecordingFolders::makeMany(120, 1700000000);
    // These three names are newer than all the others. If folders without metadata took up places,
    // the first page would hold only 47 recordings.
    RecordingFolders::makeBroken(1800000001, Broken::withoutMeta);
    RecordingFolders::makeBroken(1800000002, Broken::withoutMeta);
    RecordingFolders::makeBroken(1800000003, Broken::withoutMeta);
    RecordingFolders::makeBroken(1600000000, Broken::invalidJson);
    // The temporary QFile creates the empty file and closes it at the end of the statement.
    QFile(QDir(RecordingFolders::recordingsFolder()).filePath(QStringLiteral(".hidden")))
        .open(QIODevice::WriteOnly);
    // A stray file whose name is not UTF-8 (Latin-1 "café"), as another program may leave one.
    const QByteArray strayName = QFile::encodeName(RecordingFolders::recordingsFolder()) + "/caf\xe9";
    // The file is created with the plain system call because its name is not valid UTF-8. close
    // returns 0 only for a valid descriptor, so this checks creat as well.
    ASSERT_EQ(::close(::creat(strayName.constData(), 0600)), 0);

    HistoryManager history;
    history.loadRecordings();
    ASSERT_EQ(history.recordings().size(), 50U);
    // Until everything is loaded, the count covers only what was read, here one page: folders
    // 1700000119 down to 1700000070.
    EXPECT_EQ(history.totalRecordingCount(), 50);
    EXPECT_FALSE(history.allPulled());
    EXPECT_EQ(folderNames(history).front(), QStringLiteral("1700000119"));
    EXPECT_EQ(folderNames(history).back(), QStringLiteral("1700000070"));
    settle();
    // Loading selects the newest recording without being asked.
    ASSERT_EQ(history.selectedRecordingIDs().size(), 1);
    EXPECT_EQ(history.selectedRecordingID(), history.recordings().front().id);
    // A selection asked for just before everything is loaded follows its folder into the new list.
    const QString chosen = history.recordings()[3].folderURL;
    history.selectRecording(history.recordings()[3]);

    loadAll(history);
    // The 120 good folders and the one with broken JSON. The three without metadata and the two
    // stray files are left out.
    ASSERT_EQ(history.recordings().size(), 121U);
    EXPECT_EQ(history.totalRecordingCount(), 121);
    EXPECT_TRUE(history.allPulled());
    // The folder whose meta.json is not JSON is a recording of defaults, the oldest one.
    EXPECT_EQ(folderNames(history).back(), QStringLiteral("1600000000"));
    EXPECT_TRUE(history.recordings().back().metadata.result.isEmpty());
    settle();
    ASSERT_NE(history.selectedRecording(), nullptr);
    // Compared by folder, because a recording gets a new id with each load.
    EXPECT_EQ(history.selectedRecording()->folderURL, chosen);
    EXPECT_EQ(history.selectedRecordingIDs(), QList<QUuid>{history.selectedRecordingID()});
}

TEST(HistoryManager, ShowingTheHistoryAgainAfterEverythingWasLoadedCanLoadEverythingAgain) {
    // Ten more than a page holds, so the page and the full list differ in size.
    RecordingFolders::makeMany(60, 1700000000);
    HistoryManager history;
    history.loadRecordings();
    loadAll(history);
    ASSERT_EQ(history.recordings().size(), 60U);

    // The window shown again starts from the newest page, whose end loads the rest once more.
    history.loadRecordings();
    ASSERT_EQ(history.recordings().size(), 50U);
    EXPECT_FALSE(history.allPulled());
    loadAll(history);
    EXPECT_EQ(history.recordings().size(), 60U);
    EXPECT_EQ(history.totalRecordingCount(), 60);
    EXPECT_TRUE(history.allPulled());
}

TEST(HistoryManager, OrdersFolderNamesAsText) {
    // As text in descending order, "9" comes before "100" and "100" before "10". Names with the
    // same number of digits sort the same way as text and as numbers.
    for (const qint64 name : {10, 100, 9}) {
        RecordingFolders::make({name, QStringLiteral("r")});
    }
    HistoryManager history;
    history.loadRecordings();
    EXPECT_EQ(folderNames(history), (QStringList{"9", "100", "10"}));
}

TEST(HistoryManager, NoRecordingsFolderYetGivesAnEmptyList) {
    HistoryManager history;
    history.loadRecordings();
    EXPECT_TRUE(history.recordings().empty());
    EXPECT_EQ(history.totalRecordingCount(), 0);
    // The test made no folder, so loading itself has to leave one behind.
    EXPECT_TRUE(QDir(RecordingFolders::recordingsFolder()).exists());
}

TEST(HistoryManager, PlaysTheConvertedAudioWhenThereIsOne) {
    const QString converted = RecordingFolders::make({2, QStringLiteral("converted")});
    // A plain copy will do, since only the presence of the file under this name decides which path
    // is played.
    QFile::copy(QDir(converted).filePath("output.wav"), QDir(converted).filePath("output-converted.wav"));
    const QString silent = RecordingFolders::make({1, QStringLiteral("no audio"), {}, {}, {}, 0});
    HistoryManager history;
    history.loadRecordings();
    ASSERT_EQ(history.recordings().size(), 2U);
    EXPECT_EQ(QFileInfo(history.recordings()[0].audioURL).fileName(), QStringLiteral("output-converted.wav"));
    // Without a converted file the path of output.wav is given.
    EXPECT_EQ(history.recordings()[1].audioURL, QDir(silent).filePath("output.wav"));
}

TEST(HistoryManager, SelectsSinglyAndInRanges) {
    RecordingFolders::makeMany(6, 100);
    HistoryManager history;
    history.loadRecordings();
    settle();
    // Looks the id up in the current list, so it must be called again after a reload.
    const auto id = [&](int position) { return history.recordings()[size_t(position)].id; };
    struct Step {
        int position;
        bool shift;
        QList<int> selected;
        int shown;
    };
    // The anchor is the furthest selected row, so a Shift-click above it extends from there.
    const std::vector<Step> steps{{1, false, {1}, 1},
                                  {4, true, {1, 2, 3, 4}, 1},
                                  {0, true, {1, 2, 3, 4, 0}, 1},
                                  {5, false, {5}, 5},
                                  {3, true, {5, 3, 4}, 5}};
    for (const Step& step : steps) {
        history.selectRecording(history.recordings()[size_t(step.position)], step.shift);
        settle();
        QList<QUuid> expected;
        for (const int position : step.selected) {
            expected << id(position);
        }
        EXPECT_EQ(history.selectedRecordingIDs(), expected) << "after row " << step.position;
        EXPECT_EQ(history.selectedRecordingID(), id(step.shown)) << "after row " << step.position;
    }
    // A recording of an earlier load is no longer in the list: nothing changes.
    const Recording old = history.recordings()[2];
    history.loadRecordings();
    settle();
    const auto before = history.selectedRecordingIDs();
    history.selectRecording(old, true);
    settle();
    EXPECT_EQ(history.selectedRecordingIDs(), before);
}

TEST(HistoryManager, DeletesExactlyTheChosenFoldersAndNeverThroughALink) {
    RecordingFolders::makeMany(5, 100);
    QTemporaryDir outside;
    const QString kept = outside.filePath(QStringLiteral("keep.txt"));
    QFile(kept).open(QIODevice::WriteOnly);
    RecordingFolders::make({50, QStringLiteral("linked")});
    // A recording whose folder is a link to a folder elsewhere: that folder is never touched.
    const QString linkedFolder = QDir(RecordingFolders::recordingsFolder()).filePath(QStringLiteral("99"));
    QDir(outside.path()).mkpath(QStringLiteral("target"));
    // Gives the target a valid meta.json, so that the link is listed like any other recording and
    // can be chosen for deletion.
    QFile::copy(QDir(RecordingFolders::recordingsFolder()).filePath("50/meta.json"),
                outside.filePath(QStringLiteral("target/meta.json")));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("target")), linkedFolder));

    HistoryManager history;
    history.loadRecordings();
    settle();
    ASSERT_EQ(folderNames(history), (QStringList{"99", "50", "104", "103", "102", "101", "100"}));
    history.selectRecording(history.recordings()[0]);
    // Extends the selection from row 0 to row 3, which covers folders 99, 50, 104 and 103.
    history.selectRecording(history.recordings()[3], true);
    settle();
    ASSERT_EQ(history.selectedRecordingIDs().size(), 4);

    const auto outcome = history.deleteSelectedRecordings();
    // One folder that cannot be deleted does not stop the others: the link is refused and stays in
    // the list, while 50, 104 and 103 go.
    EXPECT_EQ(outcome.deleted, 3);
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_TRUE(outcome.failures[0].startsWith(QStringLiteral("99: "))) << outcome.failures[0].toStdString();
    EXPECT_EQ(folderNames(history), (QStringList{"99", "102", "101", "100"}));
    EXPECT_EQ(history.totalRecordingCount(), 7 - 3);
    EXPECT_TRUE(QFile::exists(outside.filePath(QStringLiteral("target/meta.json"))));
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_FALSE(QDir(RecordingFolders::recordingsFolder()).exists(QStringLiteral("104")));
    EXPECT_TRUE(QDir(RecordingFolders::recordingsFolder()).exists(QStringLiteral("102")));
    settle();
    // The shown recording moves to the first row that is left, here the link that was not deleted.
    EXPECT_EQ(history.selectedRecordingID(), history.recordings()[0].id);
}

TEST(HistoryManager, SavedRecordingsInsertOrRefreshOneRow) {
    RecordingFolders::makeMany(3, 1000);
    HistoryManager history;
    history.loadRecordings();
    settle();
    ASSERT_EQ(history.recordings().size(), 3U);

    int changes = 0;
    // Connected after the first load, so the counter sees only the changes the saves below cause.
    QObject::connect(&history, &HistoryManager::recordingsChanged, [&] { ++changes; });
    const QString saved = RecordingFolders::make({4000, QStringLiteral("just now")});
    // 4000 sorts before the three existing names, so the new recording takes row 0 and becomes the
    // selected one.
    save(saved, [&] { return history.recordings().size() == 4; });
    EXPECT_EQ(history.recordings()[0].metadata.result, QStringLiteral("just now"));
    EXPECT_EQ(history.selectedRecordingID(), history.recordings()[0].id);
    EXPECT_EQ(history.totalRecordingCount(), 4);

    // Saved again with the language model's answer: the row is refreshed where it is.
    RecordingFolders::make({1001, QStringLiteral("rewritten"), {}, QStringLiteral("answer")});
    save(QDir(RecordingFolders::recordingsFolder()).filePath("1001"),
         [&] { return history.recordings()[2].metadata.llmResult.has_value(); });
    ASSERT_EQ(history.recordings().size(), 4U);
    EXPECT_EQ(history.recordings()[2].metadata.llmResult, QStringLiteral("answer"));
    EXPECT_EQ(history.totalRecordingCount(), 4);

    // Not a URL, or a folder without meta.json: nothing changes. The saves are read in order, so
    // once a valid one after them is listed, they have been seen.
    postNotification(AppEvent::recordingSaved, QVariant(saved));
    postNotification(AppEvent::recordingSaved,
                     QVariant(QUrl::fromLocalFile(RecordingFolders::makeBroken(5000, Broken::withoutMeta))));
    const int changesBefore = changes;
    // This folder is already listed, so its row cannot tell when the save was handled; the change
    // counter can.
    save(saved, [&] { return changes > changesBefore; });
    // Exactly one more change, so the two ignored notifications did not even announce one.
    EXPECT_EQ(changes, changesBefore + 1);
    EXPECT_EQ(history.recordings().size(), 4U);
}

TEST(HistoryManager, DictationAfterDictationKeepsTheNewestPageUntilEverythingIsListed) {
    // Exactly one full page, so each further save has to push the oldest row out.
    RecordingFolders::makeMany(HistoryManager::pageSize, 1000, 0);
    HistoryManager history;
    history.loadRecordings();
    settle();
    const auto dictate = [&](qint64 seconds) {
        const QString folder = RecordingFolders::make({seconds, QStringLiteral("new"), {}, {}, {}, 0});
        // Each new name is larger than all before it, so the save is done once it stands first in
        // the list.
        save(folder, [&] { return folderNames(history).front() == QString::number(seconds); });
    };
    for (qint64 seconds = 5000; seconds < 5030; ++seconds) {
        dictate(seconds);
    }
    EXPECT_EQ(history.recordings().size(), std::size_t(HistoryManager::pageSize)) << "the list does not grow";
    EXPECT_EQ(folderNames(history).front(), QStringLiteral("5029"));
    // The total does count the recordings pushed out of the list: 50 + 30 = 80.
    EXPECT_EQ(history.totalRecordingCount(), HistoryManager::pageSize + 30);

    loadAll(history);
    EXPECT_EQ(history.recordings().size(), std::size_t(HistoryManager::pageSize + 30));
    // Once everything is listed there is no page limit any more, so this save adds a row: 81.
    dictate(6000);
    EXPECT_EQ(history.recordings().size(), std::size_t(HistoryManager::pageSize + 31))
        << "all are listed now";
}

TEST(HistoryManager, LoadingEverythingKeepsSavesAndDeletionsMadeMeanwhile) {
    // More than a page, so the full load brings in rows that were not listed before.
    RecordingFolders::makeMany(60, 1000);
    HistoryManager history;
    history.loadRecordings();
    settle();
    // Row 1 is not the one selected by default, so the deletion below follows this choice.
    history.selectRecording(history.recordings()[1]);
    settle();
    const QString deleted = history.recordings()[1].folderURL;
    bool done = false;
    history.loadAllRecordings([&] { done = true; });
    // Before the background result can arrive (no event has run): one deleted, one saved.
    EXPECT_EQ(history.deleteSelectedRecordings().deleted, 1);
    const QString saved = RecordingFolders::make({9000, QStringLiteral("during the load")});
    postNotification(AppEvent::recordingSaved, QVariant(QUrl::fromLocalFile(saved)));
    // The load and the save finish independently, so the wait needs both: the callback and the new
    // recording at the top.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        return done && !history.recordings().empty() &&
               history.recordings()[0].metadata.result == QStringLiteral("during the load");
    }));
    settle();
    // 60 recordings, less the deleted one, plus the saved one.
    ASSERT_EQ(history.recordings().size(), 60U);
    for (const Recording& recording : history.recordings()) {
        // The background load may have read this folder before it was deleted, and its result must
        // not bring the row back.
        EXPECT_NE(recording.folderURL, deleted);
    }
}

} // namespace
