#include "History/HistoryManager.h"

#include "Core/AppEvents.h"
#include "Core/AppFolders.h"
#include "History/RecordingMetadata.h"

#include <QDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

QString makeRecording(qint64 seconds, const QString& result) {
    const QString folder =
        QDir(appSubfolderURL(QStringLiteral("recordings")).value()).filePath(QString::number(seconds));
    QDir().mkpath(folder);
    RecordingMetadata metadata;
    metadata.result = result;
    (void)metadata.write(QDir(folder).filePath(QStringLiteral("meta.json")));
    return folder;
}

TEST(HistoryManager, ListsNewestFirstAndTakesSavedRecordingsToTheFront) {
    makeRecording(1000, QStringLiteral("old"));
    makeRecording(3000, QStringLiteral("newest"));
    makeRecording(2000, QStringLiteral("middle"));
    QDir().mkpath(
        QDir(appSubfolderURL(QStringLiteral("recordings")).value()).filePath(QStringLiteral("notes")));
    HistoryManager history;
    history.loadRecordings();
    ASSERT_EQ(history.recordings().size(), 3U);
    EXPECT_EQ(history.recordings()[0].metadata.result, QStringLiteral("newest"));
    EXPECT_EQ(history.recordings()[2].metadata.result, QStringLiteral("old"));
    EXPECT_EQ(history.selectedFolder(), history.recordings()[0].folderURL);

    const QString saved = makeRecording(4000, QStringLiteral("just now"));
    postNotification(AppEvent::recordingSaved, QVariant(QUrl::fromLocalFile(saved)));
    ASSERT_EQ(history.recordings().size(), 4U);
    EXPECT_EQ(history.recordings()[0].metadata.result, QStringLiteral("just now"));

    // Saved again (with a language model's result): the entry is refreshed in place.
    makeRecording(2000, QStringLiteral("middle, rewritten"));
    postNotification(
        AppEvent::recordingSaved,
        QVariant(QUrl::fromLocalFile(
            QDir(appSubfolderURL(QStringLiteral("recordings")).value()).filePath(QStringLiteral("2000")))));
    ASSERT_EQ(history.recordings().size(), 4U);
    EXPECT_EQ(history.recordings()[2].metadata.result, QStringLiteral("middle, rewritten"));
}

} // namespace
