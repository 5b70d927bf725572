/*
 * Resolves the application's folders from one stored base path and moves the application folder
 * between bases. Each lookup reads the stored value again and appends the fixed folder name, so
 * storing a new base is what redirects later lookups. Creation happens on demand: the base in
 * appFolderURL, subfolders in appSubfolderURL. A move keeps the stored path and the folder's real
 * place in step, restoring the old value when the new one could not be saved.
 */
#include "Core/AppFolders.h"

#include "Core/FileOperations.h"
#include "Core/FolderMove.h"
#include "Foundation/ErrorReporting.h"
#include "Foundation/Logging.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString folderName = QStringLiteral("parlavinetto");
} // namespace

QString appFolderBaseURL() {
    const QString stored = AppFolderKeys::appFolderDirectory.read();
    // An empty stored string counts as no choice, the same as an absent key.
    if (!stored.isEmpty()) {
        return stored;
    }
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

std::optional<QString> appFolderURL() {
    const QString base = appFolderBaseURL();
    if (!pathExists(base)) {
        if (const auto created = createFolder(base); !created) {
            logError(QStringLiteral("Failed to create app folder: ") + created.error());
            return std::nullopt;
        }
    }
    // Only the base is sure to exist here; the folder named in the result may still be missing.
    return QDir(base).filePath(folderName);
}

QString appFolderPath() {
    return QDir(appFolderBaseURL()).filePath(folderName);
}

Result<QString, FolderError> appSubfolderURL(const QString& name) {
    // Checked before any folder is touched, so a refused name creates nothing on disk.
    if (!isSinglePathComponent(name)) {
        return fail(
            FolderError{FileUtilityError::invalidFolderName, QStringLiteral("Invalid folder name: ") + name});
    }
    const auto appFolder = appFolderURL();
    if (!appFolder) {
        return fail(FolderError{FileUtilityError::appDirectoryFolderNotFoundError,
                                QStringLiteral("The application folder is not available")});
    }
    const QString subfolder = QDir(*appFolder).filePath(name);
    if (!pathExists(subfolder)) {
        if (const auto created = createFolder(subfolder); !created) {
            return fail(FolderError{FileUtilityError::creationFailed, created.error()});
        }
    }
    return subfolder;
}

QString applicationSupportFolderURL() {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = QDir(dataHome).filePath(folderName);
    if (!pathExists(folder)) {
        if (const auto created = createFolder(folder); !created) {
            logError(QStringLiteral("Could not create folder at ") + folder);
            reportError(CapturedError{QStringLiteral("FileUtility"), 0, created.error()});
        }
    }
    // Callers get the path even after a failed creation, so their own file access must handle a
    // missing folder.
    return folder;
}

Result<void, QString> moveAppFolder(const QString& toPath, const FolderMoveSteps& steps) {
    const auto current = appFolderURL();
    if (!current) {
        const QString message = QStringLiteral("Could not get the current app folder directory");
        logError(message);
        return fail(message);
    }
    const auto refuse = [](const QString& reason) -> Result<void, QString> {
        logError(QStringLiteral("An error occurred while moving the app folder: ") + reason);
        return fail(reason);
    };
    const QFileInfo chosen(toPath);
    // A path that does not exist yet passes; only an existing non-folder is refused.
    if (chosen.exists() && !chosen.isDir()) {
        return refuse(toPath + QStringLiteral(" is not a folder"));
    }
    const QString destination = QDir(toPath).filePath(folderName);
    UserDefaults& defaults = UserDefaults::standard();
    const QString& key = AppFolderKeys::appFolderDirectory.name();
    // The raw optional tells an absent key from a stored one, which the restore at the end needs
    // to put back exactly what was there.
    const std::optional<nlohmann::json> previous = defaults.value(key);
    bool storeFailed = false;
    // Unsaved, the new place would hold only for this run: the next start would look for the
    // folder where it was, and find it gone.
    const auto storeNewPlace = [&]() -> Result<void, QString> {
        // What is stored is the base, not the destination: for a chosen /data the value is /data,
        // and lookups then give /data/parlavinetto. Storing the destination would append the name
        // twice.
        if (AppFolderKeys::appFolderDirectory.write(toPath, defaults)) {
            return {};
        }
        storeFailed = true;
        return fail(QStringLiteral("the new location of the app folder could not be saved"));
    };
    Result<void, QString> result;
    if (pathExists(destination)) {
        if (!QFileInfo(destination).isDir()) {
            return refuse(destination + QStringLiteral(" is a file, not a folder"));
        }
        // Adopting an existing folder only records its base; the current folder is neither moved
        // nor merged. Choosing the present base again also ends here when its folder exists.
        result = storeNewPlace();
    } else {
        // The slash added to both paths makes the prefix test respect whole names. With the folder
        // at /d/parlavinetto, /d/parlavinetto/x and /d/parlavinetto itself are refused, while
        // /d/parlavinetto-old passes.
        const QString inside = QDir::cleanPath(chosen.absoluteFilePath()) + u'/';
        if (inside.startsWith(QDir::cleanPath(*current) + u'/')) {
            return refuse(QStringLiteral("it cannot be moved into itself"));
        }
        // The store step goes in as a callback so that it can run before the old folder is
        // removed; its failure makes the move fail too.
        result = moveFolder(*current, destination, steps, storeNewPlace);
    }
    if (result) {
        return {};
    }
    // Back at its old place, the folder is found there again; one that could not be moved back
    // is found at the new place for the rest of this run.
    if (storeFailed && QFileInfo(*current).isDir()) {
        if (previous) {
            defaults.setValue(key, *previous);
        } else {
            // Removing the key brings back the default base, as before the first move.
            defaults.removeValue(key);
        }
    }
    return refuse(result.error());
}
