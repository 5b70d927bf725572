/*
 * Moves a small folder tree and checks what remains at the old place, at the new place and beside
 * it. Most tests wrap the real file steps in CrossDevice, which makes the first rename fail and so
 * forces the copy, place and remove path, with an optional failure at one of these steps. The last
 * two tests use the real steps alone, once across file systems and once within one.
 */
#include "Core/FolderMove.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using TestFiles::readFile;
using TestFiles::writeFile;

// The real steps, except that renaming the source itself fails as it does across file systems,
// and the copy can be told to stop after its first file.
struct CrossDevice {
    // Compared as text with the paths given to the steps, so it has to be the same string that
    // moveFolder gets.
    QString source;
    bool copyFails = false;
    bool placingFails = false;
    bool removalFails = false;

    // The returned steps capture this and read the flags when they run, so the CrossDevice has to
    // outlive them. The real steps are captured by value.
    FolderMoveSteps steps() {
        FolderMoveSteps real = FolderMoveSteps::fileSystem();
        return {[this, real](const QString& from, const QString& to) {
                    // Only a rename that starts from the source reports a device boundary. The
                    // later rename, which puts the finished copy in its place, starts from another
                    // path and reaches placingFails or the real step.
                    if (from == source) {
                        return std::make_error_code(std::errc::cross_device_link);
                    }
                    if (placingFails) {
                        return std::make_error_code(std::errc::permission_denied);
                    }
                    return real.rename(from, to);
                },
                [this, real](const QString& from, const QString& to) {
                    if (copyFails) {
                        // Half a copy is left on purpose, so the test can tell whether the move
                        // clears up after a failed copy.
                        writeFile(to + QStringLiteral("/recordings/1/output.wav"), "half");
                        return std::make_error_code(std::errc::no_space_on_device);
                    }
                    return real.copy(from, to);
                },
                [this, real](const QString& path) {
                    // Only removing the source fails. Removing a temporary copy still works, which
                    // the clean-up after other failures depends on.
                    if (removalFails && path == source) {
                        // One file goes before the error, so the old folder is no longer whole and
                        // falling back to it would lose the settings.
                        QFile::remove(source + QStringLiteral("/settings/settings.json"));
                        return std::make_error_code(std::errc::permission_denied);
                    }
                    return real.remove(path);
                }};
    }
};

class FolderMoveTest : public testing::Test {
protected:
    void SetUp() override {
        source = scratch.filePath(QStringLiteral("old/parlavinetto"));
        target = scratch.filePath(QStringLiteral("new/parlavinetto"));
        writeFile(source + QStringLiteral("/settings/settings.json"), "{\"vocabulary\":[]}");
        writeFile(source + QStringLiteral("/recordings/1/output.wav"), "RIFF");
        // The parent of the target exists but the target itself does not, as a rename needs it.
        QDir().mkpath(scratch.filePath(QStringLiteral("new")));
    }

    QStringList entriesBesideTarget() const {
        // Hidden entries are listed too, so a temporary copy with a leading dot would not go
        // unnoticed.
        return QDir(scratch.filePath(QStringLiteral("new")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir scratch;
    QString source;
    QString target;
};

TEST_F(FolderMoveTest, AcrossFileSystemsTheWholeTreeArrivesAndTheSourceGoesLast) {
    CrossDevice device{source};
    ASSERT_TRUE(moveFolder(source, target, device.steps()).ok());
    EXPECT_EQ(readFile(target + QStringLiteral("/settings/settings.json")), "{\"vocabulary\":[]}");
    EXPECT_EQ(readFile(target + QStringLiteral("/recordings/1/output.wav")), "RIFF");
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(entriesBesideTarget(), QStringList{QStringLiteral("parlavinetto")})
        << "no temporary copy is left";
}

TEST_F(FolderMoveTest, AFailedCopyOrPlacementLeavesTheSourceWholeAndNoCopyBehind) {
    struct Case {
        bool copyFails;
        bool placingFails;
        const char* reason;
    };
    // The missing first letter lets the text match whether the system message starts with a
    // capital or not.
    const Case cases[] = {{true, false, "copy failed"}, {false, true, "ermission denied"}};
    for (const Case& c : cases) {
        // Both cases run on the same source. The second one therefore also depends on the first
        // having left it untouched.
        CrossDevice device{source, c.copyFails, c.placingFails};
        const auto moved = moveFolder(source, target, device.steps());
        ASSERT_FALSE(moved.ok());
        EXPECT_TRUE(moved.error().contains(QString::fromUtf8(c.reason))) << moved.error().toStdString();
        EXPECT_EQ(readFile(source + QStringLiteral("/settings/settings.json")), "{\"vocabulary\":[]}");
        EXPECT_EQ(readFile(source + QStringLiteral("/recordings/1/output.wav")), "RIFF");
        EXPECT_TRUE(entriesBesideTarget().isEmpty()) << entriesBesideTarget().join(u' ').toStdString();
    }
}

TEST_F(FolderMoveTest, WhenOnlyTheOldFolderCannotGoTheMoveHasHappened) {
    // The flags follow the order of the fields: the copy and the placing work, and only the
    // removal fails.
    CrossDevice device{source, false, false, true};
    ASSERT_TRUE(moveFolder(source, target, device.steps()).ok()) << "the application must use the whole copy";
    EXPECT_EQ(readFile(target + QStringLiteral("/settings/settings.json")), "{\"vocabulary\":[]}");
    EXPECT_EQ(readFile(target + QStringLiteral("/recordings/1/output.wav")), "RIFF");
}

TEST_F(FolderMoveTest, ARealMoveToAnotherFileSystemCopiesThroughATemporaryName) {
    // /dev/shm is usually a memory file system, so a rename from the scratch folder fails for real
    // there. QTemporaryDir replaces the XXXXXX with a unique ending.
    QTemporaryDir memory(QStringLiteral("/dev/shm/parlavinetto-move-XXXXXX"));
    // The word struct is needed because stat is also the name of the function called below.
    struct stat here {};
    struct stat there {};
    // Equal device numbers mean one file system, where the rename would simply succeed and the
    // copy would go untested, so the test is skipped.
    if (!memory.isValid() || ::stat(QFile::encodeName(scratch.path()).constData(), &here) != 0 ||
        ::stat(QFile::encodeName(memory.path()).constData(), &there) != 0 || here.st_dev == there.st_dev) {
        GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    }
    const QString elsewhere = memory.filePath(QStringLiteral("parlavinetto"));
    ASSERT_TRUE(moveFolder(source, elsewhere).ok());
    EXPECT_EQ(readFile(elsewhere + QStringLiteral("/recordings/1/output.wav")), "RIFF");
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(QDir(memory.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("parlavinetto")});
}

TEST_F(FolderMoveTest, OnOneFileSystemItIsARename) {
    // Both paths lie in the same scratch folder, so the first rename can succeed and no copy is
    // needed.
    ASSERT_TRUE(moveFolder(source, target).ok());
    EXPECT_EQ(readFile(target + QStringLiteral("/recordings/1/output.wav")), "RIFF");
    EXPECT_FALSE(QFileInfo::exists(source));
}

} // namespace
