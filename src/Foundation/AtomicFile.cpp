/*
 * Replaces files as a whole. replaceFile() follows a link to its target, fills a temporary file in
 * the same folder, checks it and renames it over the target; until the rename the old file is
 * untouched. writeFileAtomically() flushes the file before the rename and the folder after it.
 * writeFileUnflushed() skips both and returns the replaced file still open, leaving flushToDisk()
 * to the caller. keepUnreadableFileAside() stands apart: it only renames a file out of the way.
 */
#include "Foundation/AtomicFile.h"

#include "Foundation/Logging.h"
#include "Foundation/SystemFileCalls.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor and removes the temporary file unless the write went through.
class TemporaryFile {
public:
    TemporaryFile(int descriptor, QByteArray path) : descriptor_(descriptor), path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        // After the rename the file lives under the target's name, and the temporary name is no
        // longer ours to remove.
        if (!renamed_) {
            ::unlink(path_.constData());
        }
    }

    int descriptor() const { return descriptor_; }
    const QByteArray& path() const { return path_; }

    // Closing reports write errors some file systems only find then.
    int close() {
        // The descriptor is given up whatever the result, so the destructor cannot close the same
        // number again after another thread has been given it.
        const int result = ::close(std::exchange(descriptor_, -1));
        return result == 0 ? 0 : errno;
    }
    // To be called only once the rename has succeeded; it turns off the removal in the destructor.
    void markRenamed() { renamed_ = true; }

private:
    int descriptor_;
    QByteArray path_;
    bool renamed_ = false;
};

// A new file beside `target`, hidden so that no folder listing of ours picks it up. Created with
// 0666 so that the umask decides its permissions, as for any new file.
Result<std::unique_ptr<TemporaryFile>, QString> createTemporaryFile(const QString& target) {
    const QFileInfo info(target);
    // Only a name already taken is worth another try, with a new random number; any other error,
    // such as a missing folder, ends the loop at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral(".%1.%2.tmp")
                                 .arg(info.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // The same folder as the target, because rename() cannot move a file to another file
        // system.
        QByteArray path = QFile::encodeName(info.dir().filePath(name));
        // O_EXCL makes the open fail when the name exists, so a file of someone else is never
        // opened and overwritten.
        const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            return std::make_unique<TemporaryFile>(descriptor, std::move(path));
        }
        if (errno != EEXIST) {
            return fail(systemErrorText(errno));
        }
    }
    return fail(QStringLiteral("no free temporary file name"));
}

// A symbolic link is followed, so that the file it names is replaced and the link stays.
QString resolvedTarget(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        // Empty for a link whose target does not exist. The link's own path is then used, and the
        // rename replaces the link itself.
        if (!target.isEmpty()) {
            return target;
        }
    }
    return path;
}

// Opens `path` with `flags` and flushes it to the disk: 0, or the error number of the open or
// the flush.
int syncPath(const QString& path, int flags) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | flags);
    if (descriptor < 0) {
        return errno;
    }
    // errno is read before close(), which may change it.
    const int error = ::fsync(descriptor) == 0 ? 0 : errno;
    ::close(descriptor);
    return error;
}

// A rename is an entry in the folder, so the folder needs its own flush for the new name to
// survive a power failure. An error is not passed on: the callers have already flushed the file
// itself.
void syncFolder(const QString& folder) {
    syncPath(folder, O_DIRECTORY);
}

enum class Flush { now, later };

// Writes `bytes` beside the target and renames them over it. With Flush::later, the file replaced
// is opened first and returned open.
Result<ReplacedFile, QString> replaceFile(const QString& path, const QByteArray& bytes, Flush flush) {
    const QString target = resolvedTarget(path);
    auto created = createTemporaryFile(target);
    if (!created) {
        return fail(created.error());
    }
    // Lives until the function ends, so each return before markRenamed() closes and removes the
    // temporary file.
    const std::unique_ptr<TemporaryFile> temporary = std::move(created).value();
    const int descriptor = temporary->descriptor();
    const QByteArray targetPath = QFile::encodeName(target);

    struct stat existing {};
    // The new file takes over the permission bits of the one it replaces, so a file at 0600 does
    // not become readable to others. With no file there, the umask's choice stays.
    if (::stat(targetPath.constData(), &existing) == 0) {
        ::fchmod(descriptor, existing.st_mode & 07777);
    }
    if (const int error = writeAllBytes(descriptor, bytes.constData(), std::size_t(bytes.size()));
        error != 0) {
        return fail(systemErrorText(error));
    }
    // Must precede the rename; otherwise a power failure could leave the target's name on a file
    // whose contents never reached the disk.
    if (flush == Flush::now && ::fsync(descriptor) != 0) {
        return fail(systemErrorText(errno));
    }
    struct stat written {};
    if (::fstat(descriptor, &written) != 0) {
        return fail(systemErrorText(errno));
    }
    if (written.st_size != off_t(bytes.size())) {
        return fail(QStringLiteral("only %1 of %2 bytes were written")
                        .arg(qint64(written.st_size))
                        .arg(bytes.size()));
    }
    // Closed before the rename, so that an error found only now still leaves the old file in
    // place.
    if (const int error = temporary->close(); error != 0) {
        return fail(systemErrorText(error));
    }
    // Opened before the rename, since afterwards the path names the new file. When there was no
    // file the open gives -1, which ReplacedFile treats as nothing to close.
    ReplacedFile replaced(flush == Flush::later ? ::open(targetPath.constData(), O_RDONLY | O_CLOEXEC) : -1);
    if (::rename(temporary->path().constData(), targetPath.constData()) != 0) {
        return fail(systemErrorText(errno));
    }
    temporary->markRenamed();
    if (flush == Flush::now) {
        syncFolder(QFileInfo(target).absolutePath());
    }
    return replaced;
}

} // namespace

// The source is left with -1, so only one object closes the descriptor.
ReplacedFile::ReplacedFile(ReplacedFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

ReplacedFile& ReplacedFile::operator=(ReplacedFile&& other) noexcept {
    // The descriptor held before goes to `other` and is closed when that object is destroyed, not
    // at the assignment.
    std::swap(descriptor_, other.descriptor_);
    return *this;
}

ReplacedFile::~ReplacedFile() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

Result<void, QString> writeFileAtomically(const QString& path, const QByteArray& bytes) {
    // With Flush::now the ReplacedFile inside holds no descriptor, so letting it go closes
    // nothing.
    const auto written = replaceFile(path, bytes, Flush::now);
    if (!written) {
        return fail(written.error());
    }
    return {};
}

Result<ReplacedFile, QString> writeFileUnflushed(const QString& path, const QByteArray& bytes) {
    return replaceFile(path, bytes, Flush::later);
}

Result<void, QString> flushToDisk(const QString& path) {
    const QString target = resolvedTarget(path);
    const int error = syncPath(target, 0);
    if (error == ENOENT) {
        return {};
    }
    if (error != 0) {
        return fail(systemErrorText(error));
    }
    // The folder is flushed after the file, so that the name put there by the earlier rename lasts
    // too.
    syncFolder(QFileInfo(target).absolutePath());
    return {};
}

QString keepUnreadableFileAside(const QString& path, const QString& reason) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString backupPath = QStringLiteral("%1.%2.bak").arg(path, stamp);
    // exists() follows links and is false for one that leads nowhere, so links are asked about
    // separately; rename() would silently replace either. The first free name among the plain one,
    // "-2", "-3" and so on is taken.
    for (int copy = 2; QFileInfo::exists(backupPath) || QFileInfo(backupPath).isSymLink(); ++copy) {
        backupPath = QStringLiteral("%1.%2-%3.bak").arg(path, stamp).arg(copy);
    }
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(backupPath).constData()) != 0) {
        logError(QStringLiteral("Could not read %1 (%2) and could not keep it aside: %3")
                     .arg(path, reason, systemErrorText(errno)));
        return {};
    }
    logError(QStringLiteral("Could not read %1 (%2); kept it as %3").arg(path, reason, backupPath));
    return backupPath;
}
