#include "App/AppFolderRelocation.h"

#include "Core/AppFolders.h"
#include "Core/SettingsManager.h"
#include "History/HistoryManager.h"
#include "Modes/ModeManager.h"
#include "support/AppDelegateRig.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using TestFiles::writeFile;

class AppFolderRelocationTest : public testing::Test {
protected:
    void SetUp() override { rig.launch(); }

    AppFolderStores stores() {
        return {[this] { return dictationRunning; }, rig.delegate->settingsManager(),
                rig.delegate->modeManager(), rig.delegate->historyManager()};
    }

    AppDelegateRig rig;
    bool dictationRunning = false;
    QString target = TestEnvironment::home() + QStringLiteral("/elsewhere");
};

TEST_F(AppFolderRelocationTest, RefusedWhileADictationRunsAndNothingMoves) {
    QDir().mkpath(target);
    const QString before = appFolderPath();
    dictationRunning = true;
    const auto moved = relocateAppFolder(target, stores());
    ASSERT_FALSE(moved.ok());
    EXPECT_EQ(moved.error(), QStringLiteral("a dictation is running"));
    EXPECT_EQ(appFolderPath(), before);
    EXPECT_TRUE(QFileInfo(before + QStringLiteral("/settings/settings.json")).isFile());
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/parlavinetto")));
}

TEST_F(AppFolderRelocationTest, AnAdoptedFolderIsWhatTheStoresReadFromThenOn) {
    writeFile(target + QStringLiteral("/parlavinetto/settings/settings.json"),
              R"({"vocabulary": ["from the other folder"], "replacements": []})");
    writeFile(target + QStringLiteral("/parlavinetto/recordings/1700000000/meta.json"), "{}");

    ASSERT_TRUE(relocateAppFolder(target, stores()).ok());

    EXPECT_EQ(rig.delegate->settingsManager().activeSettings().vocabulary,
              QStringList{QStringLiteral("from the other folder")});
    ASSERT_EQ(rig.delegate->historyManager().recordings().size(), 1u);
    EXPECT_FALSE(rig.delegate->modeManager().modes().empty())
        << "the modes are read again (the default mode is made in the new folder)";
}

} // namespace
