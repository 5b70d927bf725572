/*
 * Checks how whole files are replaced and how unreadable ones are set aside. A replacement either
 * succeeds completely or leaves the old content and no stray files, which is tried on a tiny tmpfs
 * that runs full. It also has to keep permissions and symbolic links. Starting files are written
 * with plain QFile, so the setup does not depend on the code under test.
 */
#include "Foundation/AtomicFile.h"

#include "support/KeptAsideFiles.h"
#include "support/SmallTmpfs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeRaw(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Hidden entries are included, so that a leftover temporary file whose name starts with a dot is
// found too.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(AtomicFileTest, AFullDiskFailsTheWriteAndKeepsTheOldFile) {
    QTemporaryDir home;
    SmallTmpfs disk(home.filePath(QStringLiteral("disk")), 64 * 1024);
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.reason().toStdString();
    }
    const QString target = disk.folder() + QStringLiteral("/settings.json");
    writeRaw(target, "{\"vocabulary\": [\"kept\"]}");

    struct Case {
        const char* name;
        qsizetype size;
        bool fillFirst;
    };
    // The two cases run out of space differently: 256 KiB can never fit on the 64 KiB disk, while
    // 200 bytes fail only because the disk was filled beforehand.
    for (const Case& c :
         {Case{"larger than the disk", 256 * 1024, false}, Case{"a few bytes on a full disk", 200, true}}) {
        SCOPED_TRACE(c.name);
        if (c.fillFirst) {
            ASSERT_TRUE(disk.fill());
        }
        const auto written = writeFileAtomically(target, QByteArray(c.size, 'x'));
        ASSERT_FALSE(written.ok());
        EXPECT_TRUE(written.error().contains(QStringLiteral("No space left on device")))
            << written.error().toStdString();
        // Read while the disk is still full, so the old content must have survived without any
        // space being freed.
        EXPECT_EQ(readFile(target), "{\"vocabulary\": [\"kept\"]}");
        // Has to come before the listing, which expects the settings file alone, and it gives the
        // next round its space back. In the first case nothing was filled.
        disk.release();
        EXPECT_EQ(entriesOf(disk.folder()), QStringList{QStringLiteral("settings.json")})
            << "no temporary file is left behind";
    }
    ASSERT_TRUE(writeFileAtomically(target, "{}").ok()) << "with room again, the write goes through";
    EXPECT_EQ(readFile(target), "{}");
}

TEST(AtomicFileTest, ReplacesTheFileKeepingItsPermissionsAndItsLink) {
    QTemporaryDir folder;
    const QString real = folder.filePath(QStringLiteral("real.json"));
    writeRaw(real, "old");
    // Owner-only access is narrower than what new files usually get, so a replacement created with
    // default permissions would be noticed.
    ASSERT_TRUE(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString link = folder.filePath(QStringLiteral("link.json"));
    ASSERT_TRUE(QFile::link(real, link));

    // The write goes through the link. Renaming a new file onto the link's own path would turn the
    // link into a regular file and leave the real one old.
    ASSERT_TRUE(writeFileAtomically(link, "new").ok());
    EXPECT_EQ(readFile(real), "new");
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link still points at the file";
    const QFileDevice::Permissions permissions = QFile::permissions(real);
    EXPECT_TRUE(permissions.testFlag(QFileDevice::WriteOwner));
    EXPECT_FALSE(permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) << "still private";

    const auto missingFolder = writeFileAtomically(folder.filePath(QStringLiteral("gone/x.json")), "x");
    EXPECT_FALSE(missingFolder.ok());
    EXPECT_FALSE(missingFolder.error().isEmpty());
}

TEST(AtomicFileTest, EachBrokenVersionIsKeptUnderItsOwnName) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("defaults.json"));
    QStringList kept;
    // The same path is broken three times. If two kept files shared a name, the later one would
    // replace or block the earlier, and the count or the contents below would differ.
    for (const QByteArray& broken : {QByteArray("{ first"), QByteArray("{ second"), QByteArray("{ third")}) {
        writeRaw(path, broken);
        const QString aside = keepUnreadableFileAside(path, QStringLiteral("not a JSON object"));
        ASSERT_FALSE(aside.isEmpty());
        // The broken file is moved and not copied, so the path is free for the next round.
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(aside.endsWith(QStringLiteral(".bak"))) << aside.toStdString();
        kept << aside;
    }
    EXPECT_EQ(keptAsideFiles(path).size(), 3);
    EXPECT_EQ(readFile(kept[0]), "{ first");
    EXPECT_EQ(readFile(kept[1]), "{ second");
    EXPECT_EQ(readFile(kept[2]), "{ third");
}

} // namespace
