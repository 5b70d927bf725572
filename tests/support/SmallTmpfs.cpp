/*
 * Gives a test a disk of a chosen size that can be filled at will. Construction first moves the
 * calling thread into a mount namespace of its own, then mounts a tmpfs over the folder; a failure
 * of either leaves a reason and no mount. Filling and releasing write and delete one hidden file,
 * and destruction detaches the mount only if it was made.
 */
#include "support/SmallTmpfs.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sched.h>
#include <sys/mount.h>
#include <system_error>

namespace {

QString systemError(int code) {
    return QString::fromStdString(std::generic_category().message(code));
}

// 0 once this process has a mount namespace of its own, else the error number.
int privateMountNamespace() {
    // The static makes unshare run once per process; a later mount reuses the outcome, including a
    // failed one.
    static const int result = [] {
        if (::unshare(CLONE_NEWNS) != 0) {
            return errno;
        }
        // Nothing mounted from here on propagates back to the system's namespace.
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return errno;
        }
        return 0;
    }();
    return result;
}

QString fillerPath(const QString& folder) {
    return folder + QStringLiteral("/.filler");
}

} // namespace

SmallTmpfs::SmallTmpfs(const QString& folder, qint64 bytes) : folder_(QDir::cleanPath(folder)) {
    QDir().mkpath(folder_);
    if (const int error = privateMountNamespace(); error != 0) {
        reason_ = QStringLiteral("no private mount namespace: ") + systemError(error);
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        reason_ = QStringLiteral("could not mount a tmpfs: ") + systemError(errno);
        return;
    }
    mounted_ = true;
}

SmallTmpfs::~SmallTmpfs() {
    if (mounted_) {
        ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
}

bool SmallTmpfs::fill() {
    QFile filler(fillerPath(folder_));
    // Unbuffered, so that each write reaches the file system and its return value shows when space
    // ran out.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        return false;
    }
    const QByteArray page(4096, 'f');
    while (filler.write(page) == page.size()) {
    }
    // The last partial page, byte by byte.
    while (filler.write("f", 1) == 1) {
    }
    return true;
}

void SmallTmpfs::release() {
    QFile::remove(fillerPath(folder_));
}
