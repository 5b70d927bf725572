#include "Audio/WavCheckpointWriter.h"

#include "Core/Logging.h"
#include "Core/TimeUtilities.h"
#include "Core/WavFileAppender.h"

WavCheckpointWriter::WavCheckpointWriter(Source source) : source_(std::move(source)) {}

WavCheckpointWriter::~WavCheckpointWriter() = default;

std::shared_future<void> WavCheckpointWriter::checkpoint() {
    std::lock_guard lock(mutex_);
    if (!waitingCheckpoint_) {
        waitingCheckpoint_ = executor_
                                 .submit([this] {
                                     {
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
    return executor_.submit([this, path, samples = std::move(samples)] { return writeFinal(path, samples); })
        .share();
}

Result<void, QString> WavCheckpointWriter::openFile(const QString& path) {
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
    if (!ready.path || ready.path == finishedPath_) {
        return;
    }
    if (!file_ || file_->path() != *ready.path) {
        if (auto opened = openFile(*ready.path); !opened) {
            noteCheckpointResult(opened);
            return;
        }
    }
    const std::size_t from = file_->sampleCount();
    const auto written = file_->append(ready.samples);
    if (written && finalUntil_ == from) {
        finalUntil_ = std::min(from + ready.samples.size(), ready.finalUntil);
    }
    noteCheckpointResult(written);
}

void WavCheckpointWriter::noteCheckpointResult(const Result<void, QString>& written) {
    if (written) {
        lastError_.reset();
        return;
    }
    // Once per cause: a full disk would otherwise log every checkpoint.
    if (lastError_ != written.error()) {
        Logging::error({QStringLiteral("Could not write to wav file, ") + written.error()});
        lastError_ = written.error();
    }
}

Result<void, QString> WavCheckpointWriter::writeFinal(const QString& path,
                                                      const std::vector<float>& samples) {
    finishedPath_ = path;
    lastError_.reset();
    Logging::info({"Writing wave file"});
    const int64_t start = currentTimeMillis();
    Result<void, QString> written;
    if (!file_ || file_->path() != path) {
        written = openFile(path);
    }
    if (written) {
        // Only what may differ from the file is written again.
        const std::size_t from = std::min({finalUntil_, file_->sampleCount(), samples.size()});
        written = file_->writeFrom(from, std::span(samples).subspan(from));
    }
    if (written) {
        written = file_->sync();
    }
    file_.reset();
    finalUntil_ = 0;
    if (!written) {
        Logging::error({QStringLiteral("Could not write to wav file, ") + written.error()});
    }
    Logging::info({QStringLiteral("Writing wave file took %1ms").arg(currentTimeMillis() - start)});
    return written;
}
