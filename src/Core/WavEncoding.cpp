/*
 * Turns float samples into the bytes of a WAV file. wavChunkSizes decides whether a count fits,
 * and the header, the whole-file encoding and the file writer all depend on its answer before a
 * sample is converted. Samples then pass through wavSampleValue and are stored low byte first in a
 * buffer sized beforehand. The put helpers return the position after what they wrote, so the order
 * of the calls is the layout of the file.
 */
#include "Core/WavEncoding.h"

#include "Foundation/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The parameter type takes four characters and their terminating zero; the zero is not copied.
char* putBytes(char* out, const char (&text)[5]) {
    std::memcpy(out, text, 4);
    return out + 4;
}

template <typename T> char* putLittleEndian(char* out, T value) {
    // The unsigned copy keeps the bit pattern of a negative value, so the shifts are plain: -2 in
    // 16 bits is 0xFFFE and is stored as FE FF.
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        *out++ = char(static_cast<unsigned char>(bits >> (8 * i)));
    }
    return out;
}

void putSamples(char* out, std::span<const float> samples) {
    for (const float sample : samples) {
        out = putLittleEndian<std::int16_t>(out, wavSampleValue(sample));
    }
}

} // namespace

std::int16_t wavSampleValue(float sample) {
    float value = sample * 32767.0f;
    // Must come before the clamping: std::min would find NaN not smaller and return 32767.
    if (std::isnan(value)) {
        return -32768;
    }
    value = std::min(32767.0f, value);
    value = std::max(value, -32768.0f);
    // In range by now, so the cast is defined; 0.5 is 16383.5 here and becomes 16383.
    return static_cast<std::int16_t>(value);
}

std::optional<WavChunkSizes> wavChunkSizes(std::uint64_t sampleCount) {
    // The RIFF size counts what follows its own field: 44 bytes less the 4 of the tag and the 4 of
    // the size.
    constexpr std::uint64_t headerAfterRiffSize = 36;
    // Dividing the limit instead of doubling the count keeps the test itself from overflowing.
    if (sampleCount > (std::uint64_t(UINT32_MAX) - headerAfterRiffSize) / 2) {
        return std::nullopt;
    }
    const auto data = std::uint32_t(sampleCount * 2);
    return WavChunkSizes{std::uint32_t(headerAfterRiffSize + data), data};
}

std::optional<QByteArray> wavHeader(std::uint64_t sampleCount, std::uint32_t sampleRate,
                                    std::uint16_t channels) {
    const auto sizes = wavChunkSizes(sampleCount);
    if (!sizes) {
        return std::nullopt;
    }
    // The buffer starts uninitialized, so the fields below must fill all 44 bytes: 12 up to
    // "WAVE", 24 for the format chunk, 8 for the data tag and size.
    QByteArray bytes(wavHeaderSize, Qt::Uninitialized);
    char* out = bytes.data();
    out = putBytes(out, "RIFF");
    out = putLittleEndian<std::uint32_t>(out, sizes->riff);
    out = putBytes(out, "WAVE");
    out = putBytes(out, "fmt ");
    out = putLittleEndian<std::uint32_t>(out, 16);
    out = putLittleEndian<std::uint16_t>(out, 1);
    out = putLittleEndian<std::uint16_t>(out, channels);
    out = putLittleEndian<std::uint32_t>(out, sampleRate);
    // Bytes per second, then bytes per frame: 16000 Hz with one channel gives 32000 and 2.
    out = putLittleEndian<std::uint32_t>(out, sampleRate * channels * 2);
    out = putLittleEndian<std::uint16_t>(out, std::uint16_t(channels * 2));
    out = putLittleEndian<std::uint16_t>(out, 16);
    out = putBytes(out, "data");
    putLittleEndian<std::uint32_t>(out, sizes->data);
    return bytes;
}

QByteArray wavSampleData(std::span<const float> samples) {
    QByteArray bytes(qsizetype(samples.size()) * 2, Qt::Uninitialized);
    putSamples(bytes.data(), samples);
    return bytes;
}

QByteArray createWAVData(std::span<const float> samples, std::uint32_t sampleRate, std::uint16_t channels) {
    const auto header = wavHeader(samples.size(), sampleRate, channels);
    if (!header) {
        return {};
    }
    QByteArray bytes = *header;
    bytes.resize(qsizetype(wavHeaderSize) + qsizetype(samples.size()) * 2);
    putSamples(bytes.data() + wavHeaderSize, samples);
    return bytes;
}

QString wavTooLongError() {
    return QStringLiteral("the recording is too long for a WAV file");
}

Result<void, QString> writeWAVFile(std::span<const float> samples, const QString& path) {
    // Checked here because createWAVData answers a count that does not fit with an empty array,
    // which would then replace the file.
    if (!wavChunkSizes(samples.size())) {
        return fail(wavTooLongError());
    }
    return writeFileAtomically(path, createWAVData(samples));
}
