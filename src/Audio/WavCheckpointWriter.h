#pragma once

// Keeps a recording's output.wav on disk while it is made, on a thread of its own so the window
// never waits for the disk. The file is created as soon as the recording has a folder (a header
// without samples); each checkpoint appends only the samples recorded since the one before, so
// every checkpoint costs the same however long the recording is; the final write completes the
// file with the whole recording. A process killed at any moment leaves a playable file that
// lacks at most the samples since the last checkpoint.
//
// The samples come from a source asked on the writer's thread: given the file being written and
// how many samples it holds, it answers the current recording's file and the samples ready from
// there on, and up to where they are final (a stream mixed in later may still change the rest,
// which the final write then rewrites). Checkpoints after the final write of a file, or for a
// recording without a folder, write nothing.
//
// Any thread may call; the work runs in call order. A failed checkpoint is logged and tried
// again at the next one; the final write's result says whether the whole recording reached the
// disk. A final write that failed keeps the file open and its samples in memory, so that
// retryUnfinished can complete it later (when the disk has room again); the file keeps what it
// held meanwhile. The problem handler hears, on the writer's thread, when writing starts to fail
// (with the reason) and when a checkpoint or the final write succeeds again (with none).
// Destroying the writer finishes the work already asked for.

#include "Core/SerialExecutor.h"
#include "Foundation/Result.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class WavFileAppender;

struct WavCheckpointSamples {
    std::optional<QString> path; // the current recording's output.wav; none without a folder
    std::vector<float> samples;  // from the asked index on (from 0 for another file)
    std::size_t finalUntil = 0;  // the samples before this index of the file will not change
};

class WavCheckpointWriter {
public:
    using Source = std::function<WavCheckpointSamples(const QString& writtenPath, std::size_t writtenCount)>;
    using Outcome = std::shared_future<Result<void, QString>>;
    using ProblemHandler = std::function<void(const std::optional<QString>& error)>;

    explicit WavCheckpointWriter(Source source, ProblemHandler onProblem = {});
    ~WavCheckpointWriter();
    WavCheckpointWriter(const WavCheckpointWriter&) = delete;
    WavCheckpointWriter& operator=(const WavCheckpointWriter&) = delete;

    // Writes what the source has; asked again while one is waiting, it is the same checkpoint.
    // The future is ready once it has been written (or could not be).
    std::shared_future<void> checkpoint();
    // Makes `path` hold exactly these samples, flushed to the disk.
    Outcome finish(const QString& path, std::vector<float> samples);
    // Writes the final writes that failed again; the future holds the paths completed now.
    std::shared_future<std::vector<QString>> retryUnfinished();
    // The paths whose final write has not succeeded yet.
    std::vector<QString> unfinishedPaths();

private:
    // A final write that did not reach the disk: the file as far as it got, and the samples that
    // it must hold from `rewriteFrom` on.
    struct Unfinished {
        QString path;
        std::unique_ptr<WavFileAppender> file; // none when not even the header could be written
        std::vector<float> samples;
        std::size_t rewriteFrom = 0;
    };

    void writeCheckpoint();
    Result<void, QString> writeFinal(const QString& path, std::vector<float> samples);
    static Result<void, QString> complete(Unfinished& unfinished);
    Result<void, QString> openFile(const QString& path);
    void noteResult(const Result<void, QString>& written);

    Source source_;
    ProblemHandler onProblem_;

    std::mutex mutex_;
    std::optional<std::shared_future<void>> waitingCheckpoint_;

    // Writer thread only.
    std::unique_ptr<WavFileAppender> file_;
    std::size_t finalUntil_ = 0;
    std::optional<QString> finishedPath_;
    std::optional<QString> lastError_;
    std::vector<Unfinished> unfinished_;

    // Last: it goes first, finishing the writes already asked for.
    SerialExecutor executor_;
};
