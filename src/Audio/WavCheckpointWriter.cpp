/*
 * Writes a growing recording to its wav file and completes it at the end. The public calls queue
 * tasks on executor_, and only those tasks touch file_, finalUntil_ and unfinished_, which
 * therefore need no lock; mutex_ guards waitingCheckpoint_ alone. writeCheckpoint extends file_,
 * then writeFinal takes that file over and passes it to complete. What fails there waits in
 * unfinished_, where retryUnfinished runs complete again.
 */
#include "Audio/WavCheckpointWriter.h"

#include "Core/TimeUtilities.h"
#include "Core/WavFileAppender.h"
#include "Foundation/Logging.h"

#include <QFileInfo>

WavCheckpointWriter::WavCheckpointWriter(Source source, ProblemHandler onProblem)
    : source_(std::move(source)), onProblem_(std::move(onProblem)) {}

// Defined here because destroying the unique_ptr members needs the full WavFileAppender type,
// which the header only declares.
WavCheckpointWriter::~WavCheckpointWriter() = default;

std::shared_future<void> WavCheckpointWriter::checkpoint() {
    // Held until the new future is stored. A task that starts at once blocks on the same mutex, so
    // its reset cannot come before the assignment and leave a finished checkpoint marked as
    // waiting.
    std::lock_guard lock(mutex_);
    if (!waitingCheckpoint_) {
        waitingCheckpoint_ = executor_
                                 .submit([this] {
                                     {
                                         // Cleared before the write rather than after it: a
                                         // request made during the write needs a new checkpoint,
                                         // as the source may already have been asked. The inner
                                         // block frees the mutex first, so callers do not wait for
                                         // the disk.
                                         std::lock_guard taken(mutex_);
                                         waitingCheckpoint_.reset();
                                     }
                                     writeCheckpoint();
                                 })
                                 .share();
    }
    return *waitingCheckpoint_;
}

WavCheckpointWriter::Outcome WavCheckpointWriter::finish(const QString& path, std::vector<float> samples) {
    return executor_
        .submit([this, path, samples = std::move(samples)]() mutable {
            return writeFinal(path, std::move(samples));
        })
        .share();
}

std::shared_future<std::vector<QString>> WavCheckpointWriter::retryUnfinished() {
    return executor_
        .submit([this] {
            std::vector<QString> completed;
            Result<void, QString> last;
            for (auto entry = unfinished_.begin(); entry != unfinished_.end();) {
                // Without its folder the file cannot be completed, so the entry and its samples
                // are dropped and the path is not reported as completed.
                if (!QFileInfo(QFileInfo(entry->path).absolutePath()).isDir()) {
                    Logging::info({QStringLiteral("Not written, its folder is gone: ") + entry->path});
                    entry = unfinished_.erase(entry);
                    continue;
                }
                last = complete(*entry);
                if (last) {
                    Logging::info({QStringLiteral("The audio was written after all: ") + entry->path});
                    completed.push_back(entry->path);
                    entry = unfinished_.erase(entry);
                } else {
                    ++entry;
                }
            }
            // With nothing to retry, `last` is still a success; reporting it would clear an error
            // that a checkpoint raised and that may persist.
            if (!completed.empty() || !last) {
                noteResult(last);
            }
            return completed;
        })
        .share();
}

std::vector<QString> WavCheckpointWriter::unfinishedPaths() {
    // Waits for all work queued earlier. The source and the problem handler run on the writer's
    // thread, so calling this from them would wait for itself.
    return executor_
        .submit([this] {
            std::vector<QString> paths;
            for (const Unfinished& entry : unfinished_) {
                paths.push_back(entry.path);
            }
            return paths;
        })
        .get();
}

Result<void, QString> WavCheckpointWriter::openFile(const QString& path) {
    // Resetting both first means that a failed create leaves no file and a count of 0, so the next
    // checkpoint starts from the first sample.
    file_.reset();
    finalUntil_ = 0;
    auto created = WavFileAppender::create(path);
    if (!created) {
        return fail(created.error());
    }
    file_ = std::move(created).value();
    return {};
}

void WavCheckpointWriter::writeCheckpoint() {
    const QString writtenPath = file_ ? file_->path() : QString();
    const WavCheckpointSamples ready = source_(writtenPath, file_ ? file_->sampleCount() : 0);
    // After the final write file_ is empty, so without the finishedPath_ test a late checkpoint
    // would create the completed file anew.
    if (!ready.path || ready.path == finishedPath_) {
        return;
    }
    if (!file_ || file_->path() != *ready.path) {
        if (auto opened = openFile(*ready.path); !opened) {
            noteResult(opened);
            return;
        }
    }
    // Read before the append, which raises the count.
    const std::size_t from = file_->sampleCount();
    const auto written = file_->append(ready.samples);
    // The final part must be unbroken from the start. With 16,000 samples all final, appending
    // 8,000 with ready.finalUntil at 20,000 gives 20,000; the next append starts at 24,000, so the
    // mark stays there.
    if (written && finalUntil_ == from) {
        finalUntil_ = std::min(from + ready.samples.size(), ready.finalUntil);
    }
    noteResult(written);
}

// An unset lastError_ differs from every message, so the first failure is reported, as is a later
// one with another cause.
void WavCheckpointWriter::noteResult(const Result<void, QString>& written) {
    if (written) {
        // Every recording written so far is whole again only once no final write waits.
        if (lastError_ && unfinished_.empty()) {
            lastError_.reset();
            if (onProblem_) {
                onProblem_(std::nullopt);
            }
        }
        return;
    }
    // Once per cause: a full disk would otherwise log every checkpoint.
    if (lastError_ != written.error()) {
        Logging::error({QStringLiteral("Could not write to wav file, ") + written.error()});
        lastError_ = written.error();
        if (onProblem_) {
            onProblem_(written.error());
        }
    }
}

Result<void, QString> WavCheckpointWriter::complete(Unfinished& unfinished) {
    if (!unfinished.file) {
        auto created = WavFileAppender::create(unfinished.path);
        if (!created) {
            return fail(created.error());
        }
        unfinished.file = std::move(created).value();
        unfinished.rewriteFrom = 0;
    }
    // Only what may differ from the file is written again.
    const std::size_t from =
        std::min({unfinished.rewriteFrom, unfinished.file->sampleCount(), unfinished.samples.size()});
    // With rewriteFrom 20,000, a file of 24,000 samples and 30,000 in memory, writing starts at
    // 20,000. Including samples.size() in the minimum keeps subspan in range. After a failure
    // rewriteFrom is unchanged, so a retry covers the same part again.
    auto written = unfinished.file->writeFrom(from, std::span(unfinished.samples).subspan(from));
    if (written) {
        written = unfinished.file->sync();
    }
    return written;
}

Result<void, QString> WavCheckpointWriter::writeFinal(const QString& path, std::vector<float> samples) {
    // Set before the write is tried, so checkpoints for this path stop even if it fails.
    finishedPath_ = path;
    Logging::info({"Writing wave file"});
    const int64_t start = currentTimeMillis();
    Unfinished final{path, nullptr, std::move(samples), 0};
    // A file this writer did not make (or made for another recording) is made anew.
    if (file_ && file_->path() == path) {
        final.file = std::move(file_);
        final.rewriteFrom = finalUntil_;
    }
    // Closes a file that belongs to another recording; after the move above it is already empty.
    file_.reset();
    finalUntil_ = 0;
    // Another final write of the same file replaces one that waits.
    std::erase_if(unfinished_, [&](const Unfinished& entry) { return entry.path == path; });
    const Result<void, QString> written = complete(final);
    if (written) {
        noteResult(written);
    } else {
        // Logged for each final write that fails, even when the cause is known, because each one
        // concerns a whole recording; noteResult would stay silent on a repeated cause. The
        // handler still hears a cause only once.
        Logging::error({QStringLiteral("Could not write to wav file, ") + written.error()});
        unfinished_.push_back(std::move(final));
        if (lastError_ != written.error()) {
            lastError_ = written.error();
            if (onProblem_) {
                onProblem_(written.error());
            }
        }
    }
    Logging::info({QStringLiteral("Writing wave file took %1ms").arg(currentTimeMillis() - start)});
    return written;
}
