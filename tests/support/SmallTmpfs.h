#pragma once

// A small memory file system mounted over a folder, for tests of what happens when the disk is
// full. The mount lives in a mount namespace private to this process (made on first use), so
// nothing outside the test sees it; processes the test starts afterwards inherit it. Mounting
// needs the right to mount (root, as in the test session); without it `mounted()` is false and
// `reason()` says why, and the test should skip.
//
// Namespaces belong to threads: make the mount before the threads that must see it are started.

#include <QString>

class SmallTmpfs {
public:
    // Mounts a file system of `bytes` (rounded up to whole pages) over `folder`, creating it.
    SmallTmpfs(const QString& folder, qint64 bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const QString& reason() const { return reason_; }
    const QString& folder() const { return folder_; }
    // Fills the free space with a file of its own, so that the next write finds the disk full.
    bool fill();
    // Removes the filling file.
    void release();

private:
    QString folder_;
    QString reason_;
    bool mounted_ = false;
};
