/*
 * Checks the JSON settings store against real files in a temporary folder: typed reads with a
 * default, saves that outlast the object, and trouble with the file. Broken content is kept aside
 * and the store starts empty, while a file that cannot be read stays in place and is not
 * overwritten. When a save fails, the new value still holds in memory, so several tests open a
 * second store on the same path to see what reached the disk.
 */
#include "Platform/UserDefaults.h"

#include "support/KeptAsideFiles.h"
#include "support/UnprivilegedFileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class UserDefaultsTest : public testing::Test {
protected:
    // The config folder does not exist at first. Tests that skip writeRaw() therefore rely on the
    // store's own save to create it.
    QString path() const { return folder.filePath(QStringLiteral("config/defaults.json")); }

    // Bypasses the store, so a test can set up content that the store itself would not write.
    void writeRaw(const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir folder;
};

TEST_F(UserDefaultsTest, MissingOrMistypedValuesReadAsTheDefault) {
    // Near misses are not converted: "yes" is no bool, true is no double, and 2.5 is not rounded
    // to an int, so "count" reads as its default 4.
    writeRaw(R"({"flag": "yes", "delay": true, "count": 2.5, "name": 7, "ok": false, "seconds": 3})");
    UserDefaults defaults(path());
    EXPECT_TRUE((DefaultsKey<bool>{"flag", true}.read(defaults)));
    EXPECT_EQ((DefaultsKey<double>{"delay", 0.75}.read(defaults)), 0.75);
    EXPECT_EQ((DefaultsKey<int>{"count", 4}.read(defaults)), 4);
    EXPECT_EQ((DefaultsKey<QString>{"name", QStringLiteral("x")}.read(defaults)), QStringLiteral("x"));
    EXPECT_EQ((DefaultsKey<bool>{"absent", true}.read(defaults)), true);
    EXPECT_FALSE((DefaultsKey<bool>{"ok", true}.read(defaults)));
    EXPECT_EQ((DefaultsKey<double>{"seconds", 60.0}.read(defaults)), 3.0) << "an integer is a number";
}

TEST_F(UserDefaultsTest, WritesPersistAndAnnounceTheKey) {
    const DefaultsKey<double> delay{"restoreClipboardTimeDelay", 0.75};
    {
        // This store is gone at the end of the block, so the 1.5 read later can only come from the
        // file.
        UserDefaults defaults(path());
        QSignalSpy changes(&defaults, &UserDefaults::valueChanged);
        EXPECT_TRUE(delay.write(1.5, defaults));
        // Has to be fatal, since the next line reads the first entry.
        ASSERT_EQ(changes.count(), 1);
        EXPECT_EQ(changes.at(0).at(0).toString(), QStringLiteral("restoreClipboardTimeDelay"));
    }
    UserDefaults reopened(path());
    EXPECT_EQ(delay.read(reopened), 1.5);
    EXPECT_FALSE(reopened.readProblem());
    EXPECT_TRUE(reopened.removeValue(delay.name()));
    EXPECT_FALSE(delay.isStored(UserDefaults(path())));
}

TEST_F(UserDefaultsTest, BrokenFilesAreKeptAsideAndTheStoreStartsEmpty) {
    // The brackets balance, so the text is well formed; 100000 levels are just far more than Qt's
    // JSON parser accepts.
    const QByteArray deep = "{\"nested\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    for (const Case& c : {Case{"not JSON", "{ this is not json"}, Case{"not an object", "[1, 2]"},
                          Case{"nested too deeply", deep}}) {
        SCOPED_TRACE(c.name);
        // Replaces the valid file that the previous round's write left, so each round starts from
        // broken content.
        writeRaw(c.bytes);
        UserDefaults defaults(path());
        EXPECT_FALSE(defaults.contains(QStringLiteral("nested")));
        // The copy must hold the original bytes unchanged, so the user can still recover them.
        EXPECT_TRUE(keptAsideContents(path()).contains(c.bytes));
        const auto problem = defaults.readProblem();
        ASSERT_TRUE(problem);
        EXPECT_FALSE(problem->reason.isEmpty());
        EXPECT_TRUE(keptAsideFiles(path()).contains(problem->keptAs)) << problem->keptAs.toStdString();

        // The store must be able to save again right after setting the broken file aside; the
        // second read goes through a new store to prove it.
        EXPECT_TRUE((DefaultsKey<bool>{"pushToTalkEnabled", false}.write(true, defaults)));
        EXPECT_TRUE((DefaultsKey<bool>{"pushToTalkEnabled", false}.read(UserDefaults(path()))));
    }
    EXPECT_EQ(keptAsideFiles(path()).size(), 3) << "each broken version is kept";
}

TEST_F(UserDefaultsTest, AFileThatCannotBeReadIsNeverWrittenOver) {
    const QByteArray settings = R"({"completedOnboarding": true, "launchOnLogin": true})";
    writeRaw(settings);
    // Permission bits do not hold back root, so taking them away proves something only with
    // unprivileged access.
    UnprivilegedFileAccess ordinaryUser(folder.path());
    // An empty set takes every right away, even from the owner.
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::Permissions()));

    UserDefaults defaults(path());
    const auto problem = defaults.readProblem();
    ASSERT_TRUE(problem);
    EXPECT_FALSE(problem->reason.isEmpty());
    EXPECT_TRUE(problem->keptAs.isEmpty()) << "left where it is";
    const DefaultsKey<bool> key{"pushToTalkEnabled", false};
    EXPECT_FALSE(key.write(true, defaults)) << "the change is not saved";
    EXPECT_TRUE(key.read(defaults)) << "but it holds for this run";
    EXPECT_FALSE(defaults.removeValue(key.name()));

    // The test needs the rights back before it can read the file itself.
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), settings);
    EXPECT_TRUE(keptAsideFiles(path()).isEmpty());
}

TEST_F(UserDefaultsTest, FailedSaveIsReportedAndTheValueKeptForTheRun) {
    writeRaw("");
    QFile::remove(path());
    // A plain file sits where the settings folder would have to be, so the folder cannot be
    // created and the save fails whatever rights the user has.
    const QString blocked = folder.filePath(QStringLiteral("blocker"));
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UserDefaults defaults(blocked + QStringLiteral("/defaults.json"));
    const DefaultsKey<bool> key{"autoPasteEnabled", true};
    EXPECT_FALSE(key.write(false, defaults));
    // The default is true, so this false can only be the value kept in memory.
    EXPECT_FALSE(key.read(defaults));
}

TEST_F(UserDefaultsTest, AValueSetToWhatTheFileHoldsIsNotWrittenAgain) {
    // A save replaces the file with a new one: a file that stays the same inode was not rewritten.
    const auto inode = [this] {
        struct stat status {};
        return stat(QFile::encodeName(path()).constData(), &status) == 0 ? status.st_ino : ino_t(0);
    };
    const DefaultsKey<QString> shortcut{"shortcut", QString()};
    UserDefaults defaults(path());
    ASSERT_TRUE(shortcut.write(QStringLiteral("ctrl+space"), defaults));
    const auto written = inode();

    // Attached after the first write, so the count of 1 below belongs to the repeated write alone.
    QSignalSpy changes(&defaults, &UserDefaults::valueChanged);
    EXPECT_TRUE(shortcut.write(QStringLiteral("ctrl+space"), defaults));
    EXPECT_EQ(inode(), written) << "the same value again";
    EXPECT_EQ(changes.count(), 1) << "still announced, as every write is";

    EXPECT_TRUE(shortcut.write(QStringLiteral("alt+space"), defaults));
    EXPECT_NE(inode(), written) << "a new value";
    EXPECT_EQ(shortcut.read(UserDefaults(path())), QStringLiteral("alt+space"));
}

} // namespace
