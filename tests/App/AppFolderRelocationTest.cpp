/*
 * Runs relocateAppFolder against the live stores of a launched application rig and checks what the
 * stores and the disk show afterwards. Each test prepares a parent folder, with or without a
 * parlavinetto folder inside, makes the call and then asks the same managers again. Those managers
 * live in the rig for the whole test, so their answers after the call tell whether they were
 * really read again. The files of the new folder have to be in place before the call, since the
 * stores are expected to pick them up during it.
 */
#include "App/AppFolderRelocation.h"

#include "Core/AppFolders.h"
#include "Core/SettingsManager.h"
#include "History/HistoryManager.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Modes/ModeSettings.h"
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

    // The first entry is a function, so the relocation sees the value dictationRunning has when it
    // asks, not the one it had when the stores were put together. It captures the fixture and must
    // not outlive it.
    AppFolderStores stores() {
        return {[this] { return dictationRunning; }, rig.delegate->settingsManager(),
                rig.delegate->modeManager(), rig.delegate->historyManager(), rig.delegate->modelManager()};
    }

    // A cloud model the user added in the folder now in use, its key in the keyring.
    Model addCustomModel(const QString& name) {
        ModelManager& models = rig.delegate->modelManager();
        // The name "old" gives the id OLD and the key sk-old. The tests count on this when they
        // look for models/OLD.json and read the key back.
        const QString id = name.toUpper();
        EXPECT_TRUE(models.saveModelConfiguration(
            {id, name, QStringLiteral("openai"), QStringLiteral("gpt-4o"), QStringLiteral("sk-") + name}));
        // The model is returned as the manager lists it, not as it was handed in, so callers work
        // with what the saving made of it.
        for (const Model& model : models.customLanguageModels()) {
            if (model.id == id) {
                return model;
            }
        }
        // ADD_FAILURE marks the test as failed but does not leave the function, so an empty model
        // is still needed as the return value.
        ADD_FAILURE() << "not listed: " << name.toStdString();
        return Model();
    }

    QStringList customModelNames() {
        QStringList names;
        for (const Model& model : rig.delegate->modelManager().customLanguageModels()) {
            names << model.name;
        }
        return names;
    }

    AppDelegateRig rig;
    bool dictationRunning = false;
    // Only a path: the fixture does not create the folder, so each test makes what it needs below
    // it.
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
    // The target itself exists, so a parlavinetto folder inside it would be the trace of a move
    // that had begun before the refusal.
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

TEST_F(AppFolderRelocationTest, TheCloudModelsAddedAreThoseOfTheAdoptedFolder) {
    addCustomModel(QStringLiteral("old"));
    writeFile(target + QStringLiteral("/parlavinetto/settings/settings.json"),
              R"({"vocabulary": [], "replacements": []})");
    const QString kept = target + QStringLiteral("/parlavinetto/models/KEPT.json");
    writeFile(kept,
              R"({"id": "KEPT", "name": "kept", "providerID": "openai", "modelID": "gpt-4o", "APIKey": ""})");

    ASSERT_TRUE(relocateAppFolder(target, stores()).ok());
    // Comparing the whole list catches both mistakes at once: "old" still listed from the former
    // folder, and "kept" not read from the new one.
    EXPECT_EQ(customModelNames(), QStringList{QStringLiteral("kept")});

    // A folder without any: none listed.
    const QString bare = TestEnvironment::home() + QStringLiteral("/bare");
    writeFile(bare + QStringLiteral("/parlavinetto/settings/settings.json"),
              R"({"vocabulary": [], "replacements": []})");
    // The second move starts from the folder just adopted, so "kept" has to vanish although the
    // bare folder has no models folder to read.
    ASSERT_TRUE(relocateAppFolder(bare, stores()).ok());
    EXPECT_TRUE(customModelNames().isEmpty());
}

// Deleting the cloud models listed after a switch (as from their cards) removes the new folder's
// files with their keys; the old folder's models keep theirs.
TEST_F(AppFolderRelocationTest, DeletingTheListedCloudModelsAfterASwitchLeavesTheOldFolderWhole) {
    const QString before = appFolderPath();
    const Model old = addCustomModel(QStringLiteral("old"));
    writeFile(target + QStringLiteral("/parlavinetto/settings/settings.json"),
              R"({"vocabulary": [], "replacements": []})");
    const QString theirs = target + QStringLiteral("/parlavinetto/models/NEW.json");
    writeFile(theirs, R"({"id": "NEW", "name": "new", "providerID": "openai", "modelID": "gpt-4o", "APIKey": ""})");
    // The model file carries an empty APIKey; the key itself sits in the secret store under the
    // model's id.
    ASSERT_TRUE(rig.secrets->store(QStringLiteral("NEW"), QStringLiteral("key"), QStringLiteral("sk-new")));
    ASSERT_TRUE(relocateAppFolder(target, stores()).ok());

    // The deletion takes whatever is listed. Had "old" stayed in the list, its file and key would
    // go too, which the last two checks would show.
    for (const Model& listed : rig.delegate->modelManager().customLanguageModels()) {
        rig.delegate->modelManager().deleteCustomModel(listed);
    }
    EXPECT_FALSE(QFileInfo::exists(theirs));
    EXPECT_EQ(rig.secrets->read(QStringLiteral("NEW")).value(), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(before + QStringLiteral("/models/OLD.json")));
    EXPECT_EQ(rig.secrets->read(old.id).value(), std::optional<QString>(QStringLiteral("sk-old")))
        << "the old folder's model keeps its key";
}

// Adopting a folder that has no modes while the Parla mode is on: the folder gets the default
// mode, and the mode the user chose stays active when the new folder lists it.
TEST_F(AppFolderRelocationTest, AFolderWithoutModesGetsTheDefaultModeAndTheChosenModeStaysActive) {
    const QString parla = rig.delegate->modeManager().parlaModeKey();
    // A chosen key stays active if the new folder's modes include it; otherwise the default takes
    // over, as for "email", of which no file is written.
    const struct {
        const char* name;
        QString chosen;
        QString activeAfter;
    } cases[] = {
        {"the default mode chosen", QStringLiteral("default"), QStringLiteral("default")},
        {"the Parla mode chosen", parla, parla},
        {"a mode the new folder lacks", QStringLiteral("email"), QStringLiteral("default")},
    };
    int folder = 0;
    for (const auto& scenario : cases) {
        SCOPED_TRACE(scenario.name);
        // Each scenario starts from the folder the one before adopted, so the switch and the modes
        // are set up anew. The chosen key is written last, so nothing comes between it and the
        // move.
        ModeSettings::parlaModeEnabled.write(true);
        rig.delegate->modeManager().reloadModes();
        ModeSettings::activeModeKey.write(scenario.chosen);
        // The places are elsewhere1, elsewhere2 and elsewhere3, so a default.json made in one
        // scenario cannot satisfy the check of the next.
        const QString place = target + QString::number(++folder);
        writeFile(place + QStringLiteral("/parlavinetto/settings/settings.json"),
                  R"({"vocabulary": [], "replacements": []})");

        ASSERT_TRUE(relocateAppFolder(place, stores()).ok());
        EXPECT_TRUE(QFileInfo(place + QStringLiteral("/parlavinetto/modes/default.json")).isFile());
        // The stored key and the manager's own answer are checked separately, since one could
        // change without the other.
        EXPECT_EQ(ModeSettings::activeModeKey.read(), scenario.activeAfter);
        EXPECT_EQ(rig.delegate->modeManager().activeMode().key, scenario.activeAfter);
    }
}

} // namespace
