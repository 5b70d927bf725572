#include "Platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class UserDefaultsTest : public testing::Test {
protected:
    QString path() const { return folder.filePath(QStringLiteral("config/defaults.json")); }

    void writeRaw(const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir folder;
};

TEST_F(UserDefaultsTest, MissingOrMistypedValuesReadAsTheDefault) {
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
        UserDefaults defaults(path());
        QSignalSpy changes(&defaults, &UserDefaults::valueChanged);
        EXPECT_TRUE(delay.write(1.5, defaults));
        ASSERT_EQ(changes.count(), 1);
        EXPECT_EQ(changes.at(0).at(0).toString(), QStringLiteral("restoreClipboardTimeDelay"));
    }
    UserDefaults reopened(path());
    EXPECT_EQ(delay.read(reopened), 1.5);
    EXPECT_TRUE(reopened.removeValue(delay.name()));
    EXPECT_FALSE(delay.isStored(UserDefaults(path())));
}

TEST_F(UserDefaultsTest, UnreadableFileIsKeptAsideNotOverwritten) {
    writeRaw("{ this is not json");
    UserDefaults defaults(path());
    EXPECT_FALSE(defaults.contains(QStringLiteral("anything")));
    QFile backup(path() + QStringLiteral(".bak"));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), "{ this is not json");

    EXPECT_TRUE((DefaultsKey<bool>{"pushToTalkEnabled", false}.write(true, defaults)));
    EXPECT_TRUE((DefaultsKey<bool>{"pushToTalkEnabled", false}.read(UserDefaults(path()))));
}

TEST_F(UserDefaultsTest, FailedSaveIsReportedAndTheValueKeptForTheRun) {
    writeRaw("");
    QFile::remove(path());
    const QString blocked = folder.filePath(QStringLiteral("blocker"));
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UserDefaults defaults(blocked + QStringLiteral("/defaults.json"));
    const DefaultsKey<bool> key{"autoPasteEnabled", true};
    EXPECT_FALSE(key.write(false, defaults));
    EXPECT_FALSE(key.read(defaults));
}

} // namespace
