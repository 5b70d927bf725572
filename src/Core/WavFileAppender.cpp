/*
 * Grows a WAV file in place by writing at computed offsets. create() makes it with a header for
 * zero samples; append() is writeFrom() at the current end, and writeFrom() finishes in
 * setSampleCount(), which updates the header and then sampleCount_. That count is what the next
 * write starts from, so it moves only when a write has gone through. Writing does not flush;
 * sync() does that separately.
 */
#include "Core/WavFileAppender.h"

#include "Core/WavEncoding.h"
#include "Foundation/SystemFileCalls.h"

#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The RIFF size follows the four-byte tag at the start; the data size is the last four bytes of
// the 44-byte header.
constexpr off_t riffSizeOffset = 4;
constexpr off_t dataSizeOffset = 40;

int writeSize(int descriptor, std::uint32_t value, off_t offset) {
    char bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    return writeAllBytes(descriptor, bytes, sizeof bytes, offset);
}

// Two bytes a sample after the header: sample 16000 starts at byte 32044.
off_t sampleOffset(std::size_t index) {
    return off_t(wavHeaderSize) + off_t(index) * 2;
}

} // namespace

Result<std::unique_ptr<WavFileAppender>, QString> WavFileAppender::create(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = ::open(name.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return fail(systemErrorText(errno));
    }
    // From here the object owns the descriptor, so every return below either hands it over or
    // closes it.
    std::unique_ptr<WavFileAppender> file(new WavFileAppender(path, descriptor));
    // Zero samples fit the header, so there is a value to take.
    const QByteArray header = *wavHeader(0);
    if (const int error = writeAllBytes(descriptor, header.constData(), std::size_t(header.size()), 0);
        error != 0) {
        // Closes the file before its name is removed. The error was saved beforehand, so neither
        // call can change the one reported.
        file.reset();
        ::unlink(name.constData());
        return fail(systemErrorText(error));
    }
    return file;
}

WavFileAppender::WavFileAppender(QString path, int descriptor)
    : path_(std::move(path)), descriptor_(descriptor) {}

WavFileAppender::~WavFileAppender() {
    ::close(descriptor_);
}

Result<void, QString> WavFileAppender::append(std::span<const float> samples) {
    return writeFrom(sampleCount_, samples);
}

Result<void, QString> WavFileAppender::writeFrom(std::size_t from, std::span<const float> samples) {
    // An index past the end is pulled back to it, so no gap of unwritten samples can arise.
    from = std::min(from, sampleCount_);
    const std::size_t count = from + samples.size();
    // Refused before anything is written; setSampleCount() takes the sizes for this count without
    // checking again.
    if (!wavChunkSizes(count)) {
        return fail(wavTooLongError());
    }
    const QByteArray data = wavSampleData(samples);
    if (const int error =
            writeAllBytes(descriptor_, data.constData(), std::size_t(data.size()), sampleOffset(from));
        error != 0) {
        // What reached the disk beyond the counted samples is cut off again; the header still
        // counts the samples before.
        (void)::ftruncate(descriptor_, sampleOffset(std::max(sampleCount_, from)));
        return fail(systemErrorText(error));
    }
    // Only a shorter result leaves old samples behind: 50 samples written from index 100 of 400
    // cut the file to 150.
    if (count < sampleCount_ && ::ftruncate(descriptor_, sampleOffset(count)) != 0) {
        return fail(systemErrorText(errno));
    }
    return setSampleCount(count);
}

Result<void, QString> WavFileAppender::setSampleCount(std::size_t count) {
    const WavChunkSizes sizes = *wavChunkSizes(count);
    if (const int error = writeSize(descriptor_, sizes.data, dataSizeOffset); error != 0) {
        return fail(systemErrorText(error));
    }
    if (const int error = writeSize(descriptor_, sizes.riff, riffSizeOffset); error != 0) {
        return fail(systemErrorText(error));
    }
    // Changed only after both size fields are written, so after a failure the next append starts
    // at the old end again.
    sampleCount_ = count;
    return {};
}

Result<void, QString> WavFileAppender::sync() {
    if (::fdatasync(descriptor_) != 0) {
        return fail(systemErrorText(errno));
    }
    return {};
}
