#include "Core/WavFileAppender.h"

#include "Core/WavEncoding.h"

#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr off_t riffSizeOffset = 4;
constexpr off_t dataSizeOffset = 40;

QString systemError(int code) {
    return QString::fromStdString(std::generic_category().message(code));
}

// Writes all bytes at `offset`, resuming after partial writes; 0 or the error number.
int writeAllAt(int descriptor, const char* data, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t written = ::pwrite(descriptor, data, size, offset);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (written == 0) {
            return EIO;
        }
        data += written;
        size -= std::size_t(written);
        offset += written;
    }
    return 0;
}

int writeSize(int descriptor, std::uint32_t value, off_t offset) {
    char bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    return writeAllAt(descriptor, bytes, sizeof bytes, offset);
}

off_t sampleOffset(std::size_t index) {
    return off_t(wavHeaderSize) + off_t(index) * 2;
}

} // namespace

Result<std::unique_ptr<WavFileAppender>, QString> WavFileAppender::create(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = ::open(name.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return fail(systemError(errno));
    }
    std::unique_ptr<WavFileAppender> file(new WavFileAppender(path, descriptor));
    const QByteArray header = *wavHeader(0);
    if (const int error = writeAllAt(descriptor, header.constData(), std::size_t(header.size()), 0);
        error != 0) {
        file.reset();
        ::unlink(name.constData());
        return fail(systemError(error));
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
    from = std::min(from, sampleCount_);
    const std::size_t count = from + samples.size();
    if (!wavChunkSizes(count)) {
        return fail(wavTooLongError());
    }
    const QByteArray data = wavSampleData(samples);
    if (const int error =
            writeAllAt(descriptor_, data.constData(), std::size_t(data.size()), sampleOffset(from));
        error != 0) {
        // What reached the disk beyond the counted samples is cut off again; the header still
        // counts the samples before.
        (void)::ftruncate(descriptor_, sampleOffset(std::max(sampleCount_, from)));
        return fail(systemError(error));
    }
    if (count < sampleCount_ && ::ftruncate(descriptor_, sampleOffset(count)) != 0) {
        return fail(systemError(errno));
    }
    return setSampleCount(count);
}

Result<void, QString> WavFileAppender::setSampleCount(std::size_t count) {
    const WavChunkSizes sizes = *wavChunkSizes(count);
    if (const int error = writeSize(descriptor_, sizes.data, dataSizeOffset); error != 0) {
        return fail(systemError(error));
    }
    if (const int error = writeSize(descriptor_, sizes.riff, riffSizeOffset); error != 0) {
        return fail(systemError(error));
    }
    sampleCount_ = count;
    return {};
}

Result<void, QString> WavFileAppender::sync() {
    if (::fdatasync(descriptor_) != 0) {
        return fail(systemError(errno));
    }
    return {};
}
