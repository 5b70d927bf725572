// Files of a recording kept in memory while they cannot be written, and written later.

#include "Core/PendingFileWrites.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A missing file and an empty one both give an empty array, so the tests compare with content
    // that is not empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How many of this process's descriptors hold a replaced (deleted) version of `path`.
int replacedVersionsOpen(const QString& path) {
    // Linux adds this ending to the link of a descriptor whose file was unlinked, which also
    // happens when a rename puts a new file in its place.
    const QByteArray replaced = QFile::encodeName(path) + " (deleted)";
    int open = 0;
    // QDir::System is needed as well, because the link of a deleted file points nowhere and would
    // otherwise be left out of the list.
    for (const QString& descriptor :
         QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
        char target[4096];
        // readlink adds no terminating zero, so the length bounds the comparison below. It is -1
        // on failure, for instance when the descriptor used for the listing itself is closed by
        // now.
        const ssize_t length =
            ::readlink(QFile::encodeName(QStringLiteral("/proc/self/fd/") + descriptor).constData(), target,
                       sizeof target);
        open += length > 0 && QByteArray(target, int(length)) == replaced ? 1 : 0;
    }
    return open;
}

TEST(PendingFileWrites, WhatCannotBeWrittenIsKeptAndTheNewestIsWrittenLater) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString meta = folder.filePath(QStringLiteral("meta.json"));
    const QString result = folder.filePath(QStringLiteral("result.txt"));
    ASSERT_TRUE(QDir().mkpath(meta)); // no file can take the place of a folder, whoever runs the test
    PendingFileWrites files;

    // Both writes fail, yet the path is listed once below: the second content takes the place of
    // the first instead of queuing behind it.
    EXPECT_FALSE(files.write(meta, "first"));
    EXPECT_FALSE(files.write(meta, "second")) << "still in the way";
    EXPECT_TRUE(files.write(result, "text"));
    EXPECT_EQ(files.pendingPaths(), QStringList{meta});
    // retry() returns the paths it managed to write. An empty list does not mean that nothing is
    // left, so hasPending() is asked as well.
    EXPECT_TRUE(files.retry().isEmpty());
    EXPECT_TRUE(files.hasPending());

    ASSERT_TRUE(QDir(meta).removeRecursively());
    // With the folder out of the way the same call succeeds, and the entry leaves the pending
    // list.
    EXPECT_EQ(files.retry(), QStringList{meta});
    EXPECT_EQ(readFile(meta), QByteArray("second")) << "the newest content counts";
    EXPECT_FALSE(files.hasPending());

    // A write that works drops what an earlier one left.
    ASSERT_TRUE(QFile::remove(result) && QDir().mkpath(result));
    EXPECT_FALSE(files.write(result, "old"));
    ASSERT_TRUE(QDir(result).removeRecursively());
    EXPECT_TRUE(files.write(result, "new"));
    EXPECT_FALSE(files.hasPending());
    EXPECT_EQ(readFile(result), QByteArray("new"));
}

TEST(PendingFileWrites, WhatBelongsInAFolderThatIsGoneIsDropped) {
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("1700000000"));
    // Here meta.json is a folder, so the write fails although its parent exists. That makes the
    // entry pending before the parent is deleted.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/meta.json")));
    PendingFileWrites files;
    EXPECT_FALSE(files.write(folder + QStringLiteral("/meta.json"), "meta"));
    ASSERT_TRUE(QDir(folder).removeRecursively()); // the recording was deleted
    EXPECT_TRUE(files.retry().isEmpty());
    EXPECT_FALSE(files.hasPending());
    EXPECT_FALSE(QDir(folder).exists()) << "nothing is made again";

    // Thrown away before its folder goes.
    const QString other = base.filePath(QStringLiteral("1700000001"));
    ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/meta.json")));
    EXPECT_FALSE(files.write(other + QStringLiteral("/meta.json"), "meta"));
    // This parent folder was never made, so the write fails. Its name begins with the name of the
    // dropped folder, so drop() has to compare whole path parts and not just a text prefix.
    EXPECT_FALSE(files.write(base.filePath(QStringLiteral("1700000001-other/meta.json")), "meta"));
    files.drop(other);
    EXPECT_EQ(files.pendingPaths(), QStringList{base.filePath(QStringLiteral("1700000001-other/meta.json"))});
}

TEST(PendingFileWrites, AFileFlushedLaterIsWholeAtOnceAndKeptWhenTheFlushFails) {
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("1700000000"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString result = folder + QStringLiteral("/result.txt");
    PendingFileWrites files;

    // With byCaller the content is in place at once and only the flush to disk is put off until
    // flush(), which returns the files that failed.
    ASSERT_TRUE(files.write(result, "text", DiskFlush::byCaller));
    EXPECT_EQ(readFile(result), QByteArray("text")) << "readers see the whole file before the flush";
    EXPECT_FALSE(files.hasPending());
    EXPECT_TRUE(files.flush().empty());

    // The version replaced is freed with the flush, not before and not never.
    ASSERT_TRUE(files.write(result, "replaced", DiskFlush::byCaller));
    EXPECT_EQ(readFile(result), QByteArray("replaced"));
    // The old version stays open between the write and the flush, so exactly one deleted
    // descriptor shows up here and none after flush().
    EXPECT_EQ(replacedVersionsOpen(result), 1);
    EXPECT_TRUE(files.flush().empty());
    EXPECT_EQ(replacedVersionsOpen(result), 0);

    ASSERT_TRUE(files.write(result, "again", DiskFlush::byCaller));
    ASSERT_TRUE(QFile::remove(result)); // the recording was deleted meanwhile
    EXPECT_TRUE(files.flush().empty()) << "a file that is gone is nothing to flush";
    EXPECT_FALSE(files.hasPending());

    ASSERT_TRUE(files.write(result, "kept", DiskFlush::byCaller));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // A plain file where the folder was makes opening the path fail with an error other than "no
    // such file". That counts as a failed flush, unlike the deleted file above.
    QFile inTheWay(folder); // the path cannot be opened any more
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    const auto failed = files.flush();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].path, result);
    EXPECT_FALSE(failed[0].reason.isEmpty());
    EXPECT_EQ(files.pendingPaths(), QStringList{result}) << "kept for a retry";
    // The failed file has left the flush list, while its content stays pending. Only retry() or a
    // new write deals with it from here on.
    EXPECT_TRUE(files.flush().empty()) << "flushed once";
}

} // namespace
