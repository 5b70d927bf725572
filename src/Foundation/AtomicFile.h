#pragma once

// Writing files the application reads back: the bytes go to a temporary file beside the target,
// which then replaces it, so a crash or a full disk never leaves half a file. Every write, the
// flush to the disk and the close are checked, and the written size is compared, before the
// rename; on any failure the old file stays as it was and the temporary file is removed. A file
// that cannot be parsed is kept aside under a name of its own rather than overwritten.
// Safe to call from any thread.

#include "Foundation/Result.h"

#include <QByteArray>
#include <QString>

// Writes `bytes` to `path` atomically and flushes it to the disk; the error text says what failed
// and why (for example "No space left on device").
Result<void, QString> writeFileAtomically(const QString& path, const QByteArray& bytes);

// The file that a write without the flush replaced, still open: the disk frees it only when this
// closes, which takes the better part of a millisecond on some disks.
class ReplacedFile {
public:
    ReplacedFile() = default;
    explicit ReplacedFile(int descriptor) : descriptor_(descriptor) {}
    ReplacedFile(ReplacedFile&& other) noexcept;
    ReplacedFile& operator=(ReplacedFile&& other) noexcept;
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;
    ~ReplacedFile();

private:
    int descriptor_ = -1;
};

// As writeFileAtomically(), but the flush is the caller's (flushToDisk()), once what waits for the
// file has gone on: every reader sees the whole file, or the old one, as soon as this returns; a
// power failure finds it unflushed for longer. The file it replaced stays open in the result, to
// be closed after the flush.
Result<ReplacedFile, QString> writeFileUnflushed(const QString& path, const QByteArray& bytes);

// Flushes the file at `path` and its folder to the disk. A file that is gone (deleted since) is
// nothing to flush and no error.
Result<void, QString> flushToDisk(const QString& path);

// Renames an unreadable file to "<path>.<date>-<time>.bak" (a further suffix when that name is
// taken, so an earlier kept file is never replaced) and logs why; returns the new path, or an
// empty string when even the rename failed.
QString keepUnreadableFileAside(const QString& path, const QString& reason);
