#pragma once

// Moving the application folder while the application runs. Refused while a dictation is in
// progress, since its recording is being written into the folder. After a move, or after
// adopting a "parlavinetto" folder found at the new place, every store kept in the folder is
// read again from there (the settings, the modes, the recording history and the cloud models the
// user added), so that nothing goes on reading or writing the old place. Main thread; the move
// blocks until it is done.

#include "Core/FolderMove.h"
#include "Foundation/Result.h"

#include <QString>
#include <functional>

class HistoryManager;
class ModeManager;
class ModelManager;
class SettingsManager;

struct AppFolderStores {
    std::function<bool()> isDictationRunning;
    SettingsManager& settings;
    ModeManager& modes;
    HistoryManager& history;
    ModelManager& models;
};

Result<void, QString> relocateAppFolder(const QString& toPath, const AppFolderStores& stores,
                                        const FolderMoveSteps& steps = FolderMoveSteps::fileSystem());
