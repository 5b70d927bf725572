/*
 * Gives root's calling thread the file rights of an ordinary user for the object's lifetime; for
 * any other effective user neither step runs.
 */
#include "support/UnprivilegedFileAccess.h"

#include <QFile>
#include <filesystem>
#include <sys/fsuid.h>
#include <unistd.h>

namespace {
constexpr uid_t nobody = 65534;

void handOver(const QString& folder) {
    namespace fs = std::filesystem;
    const fs::path root(QFile::encodeName(folder).toStdString());
    ::lchown(root.c_str(), nobody, nobody);
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        ::lchown(it->path().c_str(), nobody, nobody);
    }
}
} // namespace

UnprivilegedFileAccess::UnprivilegedFileAccess(const QString& folder) {
    if (::geteuid() != 0) {
        return;
    }
    // Must precede the switch: changing ownership needs the privilege that setfsuid drops on
    // leaving user 0.
    handOver(folder);
    // setfsuid returns the former identity, which the destructor restores.
    previous_ = uid_t(::setfsuid(nobody));
    switched_ = true;
}

UnprivilegedFileAccess::~UnprivilegedFileAccess() {
    if (switched_) {
        ::setfsuid(previous_);
    }
}
