#pragma once

// A WAV file (the format of createWAVData: 16 kHz, one channel, 16-bit PCM) that grows while it
// is written, for a recording kept on disk as it is made. Samples are written first and the two
// size fields of the header after them, so the file is a playable WAV at every moment: a process
// killed in between leaves a header that counts only the samples before. A write that fails
// (a full disk) leaves the file as it was before it, with the error returned; the next write may
// try again. Sizes the 32-bit header cannot hold are refused.
//
// One thread at a time; the object owns the open file and closes it when it goes away.

#include "Foundation/Result.h"

#include <QString>
#include <cstddef>
#include <memory>
#include <span>

class WavFileAppender {
public:
    // Creates the file (replacing one already there) holding the header and no samples. A file
    // that could not be given its header is removed again.
    static Result<std::unique_ptr<WavFileAppender>, QString> create(const QString& path);
    ~WavFileAppender();
    WavFileAppender(const WavFileAppender&) = delete;
    WavFileAppender& operator=(const WavFileAppender&) = delete;

    const QString& path() const { return path_; }
    // The samples the header counts.
    std::size_t sampleCount() const { return sampleCount_; }

    Result<void, QString> append(std::span<const float> samples);
    // Replaces the samples from index `from` (at most sampleCount()) on with these: the file then
    // holds from + samples.size() samples, also when that is fewer than before.
    Result<void, QString> writeFrom(std::size_t from, std::span<const float> samples);
    // Flushes what was written to the disk.
    Result<void, QString> sync();

private:
    WavFileAppender(QString path, int descriptor);
    Result<void, QString> setSampleCount(std::size_t count);

    QString path_;
    int descriptor_;
    std::size_t sampleCount_ = 0;
};
