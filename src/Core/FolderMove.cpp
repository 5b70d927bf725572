/*
 * Moves a folder by a plain rename where possible and otherwise by copy, rename and removal, using
 * whichever steps the caller supplies. Each step returns an error_code that is false on success,
 * and the source is removed last, so every earlier failure can still be undone. The optional
 * callback decides whether a placed folder stays or the move is taken back.
 */
#include "Core/FolderMove.h"

#include "Foundation/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

fs::path toFsPath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

QString describe(const std::error_code& error) {
    return QString::fromStdString(error.message());
}

} // namespace

FolderMoveSteps FolderMoveSteps::fileSystem() {
    return {[](const QString& from, const QString& to) {
                std::error_code error;
                fs::rename(toFsPath(from), toFsPath(to), error);
                return error;
            },
            [](const QString& from, const QString& to) {
                std::error_code error;
                fs::copy(toFsPath(from), toFsPath(to),
                         fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
                return error;
            },
            [](const QString& path) {
                std::error_code error;
                fs::remove_all(toFsPath(path), error);
                return error;
            }};
}

Result<void, QString> moveFolder(const QString& from, const QString& to, const FolderMoveSteps& steps,
                                 const FolderPlaced& placed) {
    const std::error_code renamed = steps.rename(from, to);
    if (!renamed) {
        if (!placed) {
            return {};
        }
        auto kept = placed();
        if (!kept) {
            // After a rename nothing is left at the source, so undoing means renaming back. If
            // that fails too, the message names both reasons and where the folder now is.
            if (const std::error_code back = steps.rename(to, from)) {
                return fail(QStringLiteral("%1, and the folder could not be moved back from %2: %3")
                                .arg(kept.error(), to, describe(back)));
            }
        }
        return kept;
    }
    if (renamed != std::errc::cross_device_link) {
        return fail(describe(renamed));
    }
    // Moving to /b/Notes copies to /b/.Notes-moving- plus a fresh UUID. Being in the destination's
    // own folder lets the later rename stay within one file system, and the UUID keeps attempts
    // from colliding.
    const QString temporary = QFileInfo(to).dir().filePath(
        QStringLiteral(".") + QFileInfo(to).fileName() + QStringLiteral("-moving-") +
        QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (const std::error_code copied = steps.copy(from, temporary)) {
        (void)steps.remove(temporary);
        return fail(QStringLiteral("the copy failed: ") + describe(copied));
    }
    // The destination's name appears only now, with the tree complete behind it.
    if (const std::error_code moved = steps.rename(temporary, to)) {
        (void)steps.remove(temporary);
        return fail(describe(moved));
    }
    if (placed) {
        // The source has not been touched yet, so removing the new folder undoes the whole move.
        if (auto kept = placed(); !kept) {
            (void)steps.remove(to);
            return kept;
        }
    }
    if (const std::error_code removal = steps.remove(from)) {
        // The moved folder is whole; only leftovers of the old one remain.
        logError(QStringLiteral("The old folder could not be removed entirely: ") + describe(removal));
    }
    return {};
}
