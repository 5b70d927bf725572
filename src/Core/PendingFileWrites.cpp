/*
 * Writes files and keeps the bytes of those that fail, keyed by path, so that they can be tried
 * again. A path moves between two maps: one for files written but not yet flushed, one for writes
 * or flushes that failed. A single mutex covers both and is held during the disk work, so
 * operations run one after another.
 */
#include "Core/PendingFileWrites.h"

#include "Foundation/AtomicFile.h"
#include "Foundation/Logging.h"

#include <QDir>
#include <QFileInfo>

Result<void, QString> PendingFileWrites::write(const QString& path, const QByteArray& bytes,
                                               DiskFlush flush) {
    // The lock is held through the write: a retry running meanwhile must not put older bytes
    // over these.
    std::lock_guard lock(mutex_);
    // An earlier version still waiting for its flush is superseded, whatever becomes of this
    // write.
    unflushed_.erase(path);
    Result<void, QString> outcome;
    if (flush == DiskFlush::byCaller) {
        auto written = writeFileUnflushed(path, bytes);
        if (written) {
            unflushed_.emplace(path, Unflushed{bytes, std::move(written).value()});
        } else {
            outcome = fail(written.error());
        }
    } else {
        outcome = writeFileAtomically(path, bytes);
    }
    // If version A failed and B is now written, A must go, or a retry would put it over B.
    if (outcome) {
        pending_.erase(path);
    } else {
        pending_.insert_or_assign(path, bytes);
    }
    return outcome;
}

std::vector<PendingFileWrites::FailedWrite> PendingFileWrites::flush() {
    std::lock_guard lock(mutex_);
    std::vector<FailedWrite> failed;
    for (auto& [path, file] : unflushed_) {
        if (const auto flushed = flushToDisk(path); !flushed) {
            failed.push_back({path, flushed.error()});
            // The bytes can be moved out because the whole map is cleared after the loop.
            pending_.insert_or_assign(path, std::move(file.bytes));
        }
    }
    unflushed_.clear();
    return failed;
}

QStringList PendingFileWrites::retry() {
    std::lock_guard lock(mutex_);
    QStringList written;
    for (auto entry = pending_.begin(); entry != pending_.end();) {
        if (!QFileInfo(QFileInfo(entry->first).absolutePath()).isDir()) {
            // The recording was deleted meanwhile: there is nothing to write it into.
            logInfo(QStringLiteral("Not written, its folder is gone: ") + entry->first);
            // erase returns the next entry, so the loop advances only in the branch that keeps
            // one.
            entry = pending_.erase(entry);
        } else if (writeFileAtomically(entry->first, entry->second)) {
            written << entry->first;
            entry = pending_.erase(entry);
        } else {
            ++entry;
        }
    }
    return written;
}

void PendingFileWrites::drop(const QString& folder) {
    std::lock_guard lock(mutex_);
    // The closing slash limits the match to the folder's contents: /a/rec/ matches /a/rec/x but
    // not /a/rec2/x.
    const QString inside = QDir::cleanPath(folder) + u'/';
    const auto insideFolder = [&](const auto& entry) {
        return QDir::cleanPath(entry.first).startsWith(inside);
    };
    std::erase_if(pending_, insideFolder);
    std::erase_if(unflushed_, insideFolder);
}

QStringList PendingFileWrites::pendingPaths() const {
    std::lock_guard lock(mutex_);
    QStringList paths;
    // The map is ordered by path, so the list comes out sorted.
    for (const auto& [path, bytes] : pending_) {
        paths << path;
    }
    return paths;
}

bool PendingFileWrites::hasPending() const {
    std::lock_guard lock(mutex_);
    return !pending_.empty();
}
