/*
 * Carries out file operations through std::filesystem for callers that hold QString paths,
 * encoding each path on the way in and decoding listed ones on the way out. The calls take an
 * error_code, so file-system failures arrive as values: creating and moving return them as text,
 * deleting and listing report and log them. No state is kept between calls.
 */
#include "Core/FileOperations.h"

#include "Foundation/AtomicFile.h"
#include "Foundation/ErrorReporting.h"
#include "Foundation/Logging.h"

#include <QFile>
#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
fs::path toFsPath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

QString fromFsPath(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

QString describe(const std::error_code& error) {
    return QString::fromStdString(error.message());
}
} // namespace

bool isSinglePathComponent(const QString& name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(u'\0'));
}

bool pathExists(const QString& path) {
    std::error_code error;
    // symlink_status examines the link itself rather than its target, which is why a dangling link
    // still counts as existing.
    return fs::exists(fs::symlink_status(toFsPath(path), error));
}

Result<void, QString> createFolder(const QString& path) {
    std::error_code error;
    fs::create_directories(toFsPath(path), error);
    if (error) {
        return fail(describe(error));
    }
    return {};
}

Result<void, QString> moveItem(const QString& from, const QString& to) {
    const fs::path source = toFsPath(from);
    const fs::path target = toFsPath(to);
    std::error_code error;
    fs::rename(source, target, error);
    if (!error) {
        return {};
    }
    // Only a rename across file systems goes on to the copy; any other failure is returned with
    // the source still in place.
    if (error != std::errc::cross_device_link) {
        return fail(describe(error));
    }
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        std::error_code cleanup;
        fs::remove_all(target, cleanup);
        return fail(describe(error));
    }
    fs::remove_all(source, error);
    // The copy at the target is complete by now and stays there, so this error means that both
    // places may hold data.
    if (error) {
        return fail(QStringLiteral("copied, but the original could not be removed: ") + describe(error));
    }
    return {};
}

Result<void, QString> saveJSON(const nlohmann::ordered_json& value, const QString& path) {
    return writeFileAtomically(path, QByteArray::fromStdString(value.dump(2)));
}

bool deleteFile(const QString& path) {
    std::error_code error;
    // remove_all does not treat a missing path as an error, so deleting something already gone
    // returns true.
    fs::remove_all(toFsPath(path), error);
    if (error) {
        reportError(error);
        logError(QStringLiteral("Could not delete file: ") + describe(error));
        return false;
    }
    return true;
}

QStringList contentsOfDirectory(const QString& folder) {
    std::error_code error;
    fs::directory_iterator entries(toFsPath(folder), error);
    QStringList paths;
    // A failed increment sets the error and ends the loop; the entries gathered until then are
    // discarded below, so callers never get a partial list.
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::path& entry = entries->path();
        if (!entry.filename().string().starts_with('.')) {
            paths.append(fromFsPath(entry));
        }
    }
    if (error) {
        reportError(error);
        logError(QStringLiteral("Could not get contents of directory ") + folder + u' ' + describe(error));
        return {};
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}
