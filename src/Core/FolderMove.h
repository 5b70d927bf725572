#pragma once

// Moves a folder so that a failure never leaves it half-moved. Within one file system it is a
// rename. Across file systems the tree is copied to a hidden temporary name beside the
// destination, renamed into place, and only then is the source removed: when the copy or the
// rename fails, the temporary copy is removed and the source is untouched; when only the removal
// of the source fails, the move has happened (the new folder is whole) and the leftovers are
// logged. The steps are injectable so that tests can make one fail. Any thread; the call blocks
// until it is done.

#include "Foundation/Result.h"

#include <QString>
#include <functional>
#include <system_error>

struct FolderMoveSteps {
    // Renames in one step; fails with std::errc::cross_device_link across file systems.
    std::function<std::error_code(const QString& from, const QString& to)> rename;
    // Copies the whole tree, symbolic links as links.
    std::function<std::error_code(const QString& from, const QString& to)> copy;
    // Removes a tree, never following links.
    std::function<std::error_code(const QString& path)> remove;

    static FolderMoveSteps fileSystem();
};

// `placed`, when given, runs once the folder is whole at `to` and before anything of `from` is
// removed (so that a crash during the removal finds the new place already recorded); when it
// fails, the move is undone (renamed back, or the copy removed) and its reason returned.
using FolderPlaced = std::function<Result<void, QString>()>;
Result<void, QString> moveFolder(const QString& from, const QString& to,
                                 const FolderMoveSteps& steps = FolderMoveSteps::fileSystem(),
                                 const FolderPlaced& placed = {});
