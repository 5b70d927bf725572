#pragma once

// Where the application keeps its files.
//
// The application folder ("parlavinetto" inside a base folder the user may choose, by default the
// Documents folder) holds the user's data: "settings", "modes", "recordings" and "models". The
// support folder ($XDG_DATA_HOME/parlavinetto) holds model files and is never moved. Nothing is
// cached: every call recomputes from the user defaults and the file system, so a move takes
// effect everywhere at the next access. Safe to call from any thread.

#include "Core/FolderMove.h"
#include "Foundation/Result.h"
#include "Platform/UserDefaults.h"

#include <QString>
#include <optional>

namespace AppFolderKeys {
// The chosen base folder (the folder that contains "parlavinetto"); absent until the first move.
inline const DefaultsKey<QString> appFolderDirectory{"appFolderDirectory", QString()};
} // namespace AppFolderKeys

enum class FileUtilityError { appDirectoryFolderNotFoundError, invalidFolderName, creationFailed };

struct FolderError {
    FileUtilityError kind;
    QString description;
};

// The base folder: the stored choice, else the user's Documents folder.
QString appFolderBaseURL();
// base + "parlavinetto"; creates the base when missing; none when that creation fails.
std::optional<QString> appFolderURL();
// The application folder's path for display; creates nothing.
QString appFolderPath();
// The named subfolder of the application folder, created (with the application folder) when
// missing. The name must be a single path component.
Result<QString, FolderError> appSubfolderURL(const QString& name);
// The support folder, created when missing; returned even when creation failed.
QString applicationSupportFolderURL();

// Moves the application folder into `toPath` (see moveFolder: a failure leaves it whole where it
// was), or adopts the "parlavinetto" folder already there. Refused when `toPath` or the
// "parlavinetto" in it is a file, or when `toPath` lies inside the application folder. On success
// the path is stored, exactly as given (before anything of the old folder is removed); on failure
// nothing changes and the reason is returned. A moved folder whose new place cannot be stored is
// moved back; only when even that fails does it stay at the new place, which this run then uses.
Result<void, QString> moveAppFolder(const QString& toPath,
                                    const FolderMoveSteps& steps = FolderMoveSteps::fileSystem());
