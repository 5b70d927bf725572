/*
 * Moves the application folder in three stages: the dictation check, the move itself, then the
 * reload of the four stores. A failure in either of the first two returns its reason before any
 * store is reloaded.
 */
#include "App/AppFolderRelocation.h"

#include "Core/AppFolders.h"
#include "Core/SettingsManager.h"
#include "Foundation/Logging.h"
#include "History/HistoryManager.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"

Result<void, QString> relocateAppFolder(const QString& toPath, const AppFolderStores& stores,
                                        const FolderMoveSteps& steps) {
    // An empty function counts as no dictation, since calling it would throw.
    if (stores.isDictationRunning && stores.isDictationRunning()) {
        const QString reason = QStringLiteral("a dictation is running");
        logError(QStringLiteral("An error occurred while moving the app folder: ") + reason);
        return fail(reason);
    }
    if (auto moved = moveAppFolder(toPath, steps); !moved) {
        return moved;
    }
    stores.settings.loadSettings();
    stores.modes.reloadModesOfNewFolder();
    stores.history.loadRecordings();
    stores.models.loadCustomModels();
    return {};
}
