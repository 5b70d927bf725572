#pragma once

// Files of a recording that could not be written yet (a full disk), kept in memory and written
// again later. Each write goes to the disk at once (atomically, see writeFileAtomically); when it
// fails, the bytes are kept, and a later write of the same path replaces them (the newest content
// is the one that counts). `retry` writes what is kept. Nothing is kept across runs. A write whose
// flush to the disk is left to `flush` (DiskFlush::byCaller) keeps its bytes until it is flushed,
// and a flush that fails keeps them for `retry` like a failed write.
// Any thread.

#include "Foundation/AtomicFile.h"
#include "Foundation/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <mutex>
#include <vector>

// When a written file is flushed to the disk: before the write returns, or by `flush` once what
// waits for the file has gone on.
enum class DiskFlush { beforeReturn, byCaller };

class PendingFileWrites {
public:
    // Writes the file now; on failure keeps the bytes for `retry` and returns the error. A success
    // drops what was kept for the same path.
    Result<void, QString> write(const QString& path, const QByteArray& bytes,
                                DiskFlush flush = DiskFlush::beforeReturn);
    struct FailedWrite {
        QString path;
        QString reason;
    };
    // Flushes the files written with DiskFlush::byCaller to the disk; those that fail are kept.
    std::vector<FailedWrite> flush();
    // Writes what is kept, in the order of the paths; returns the paths written now. What belongs
    // in a folder that is gone (the recording was deleted) is dropped.
    QStringList retry();
    // Drops what is kept for the files in `folder` (a recording thrown away); a retry under way
    // ends first.
    void drop(const QString& folder);
    // The paths still kept, sorted.
    QStringList pendingPaths() const;
    bool hasPending() const;

private:
    mutable std::mutex mutex_;
    std::map<QString, QByteArray> pending_;
    struct Unflushed {
        QByteArray bytes;
        ReplacedFile replaced; // closed after the flush
    };
    std::map<QString, Unflushed> unflushed_;
};
