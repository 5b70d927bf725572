/*
 * Reads a whole WAV file into memory, skips the fixed-size header and reduces the samples to one
 * level for each of `count` equal chunks.
 */
#include "Core/WaveformPeaks.h"

#include "Core/WavEncoding.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>

Result<std::vector<float>, QString> loadWaveformPeaks(const QString& path, int count) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(file.errorString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return fail(file.errorString());
    }
    // Comes after the read, so an unreadable file is still reported, and before the division by
    // `count`.
    if (count <= 0) {
        return std::vector<float>{};
    }

    // A file shorter than the header would give a negative count; an odd last byte is dropped by
    // the halving.
    const qsizetype sampleCount = std::max<qsizetype>(0, (bytes.size() - wavHeaderSize) / 2);
    // Rounded down: 1,050 samples in 100 chunks are 10 each, and the last 50 go unread. With fewer
    // samples than chunks the length is 0 and every chunk is empty.
    const qsizetype chunkLength = sampleCount / count;
    const uchar* samples = reinterpret_cast<const uchar*>(bytes.constData()) + wavHeaderSize;

    std::vector<float> peaks;
    peaks.reserve(std::size_t(count));
    for (qsizetype chunk = 0; chunk < count; ++chunk) {
        const qsizetype begin = chunk * chunkLength;
        const qsizetype end = std::min(begin + chunkLength, sampleCount);
        if (begin >= end) {
            peaks.push_back(-1.0f);
            continue;
        }
        qint16 largest = qFromLittleEndian<qint16>(samples + 2 * begin);
        for (qsizetype i = begin + 1; i < end; ++i) {
            largest = std::max(largest, qFromLittleEndian<qint16>(samples + 2 * i));
        }
        // -32768 / 32767 lies just below -1, hence the clamp.
        peaks.push_back(std::clamp(float(largest) / 32767.0f, -1.0f, 1.0f));
    }
    return peaks;
}
