#include "Core/WavEncoding.h"

#include "Core/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

char* putBytes(char* out, const char (&text)[5]) {
    std::memcpy(out, text, 4);
    return out + 4;
}

template <typename T> char* putLittleEndian(char* out, T value) {
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        *out++ = char(static_cast<unsigned char>(bits >> (8 * i)));
    }
    return out;
}

} // namespace

std::int16_t wavSampleValue(float sample) {
    float value = sample * 32767.0f;
    if (std::isnan(value)) {
        return -32768;
    }
    value = std::min(32767.0f, value);
    value = std::max(value, -32768.0f);
    return static_cast<std::int16_t>(value);
}

QByteArray createWAVData(std::span<const float> samples, std::uint32_t sampleRate, std::uint16_t channels) {
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    QByteArray bytes(qsizetype(wavHeaderSize) + qsizetype(samples.size()) * 2, Qt::Uninitialized);
    char* out = bytes.data();
    out = putBytes(out, "RIFF");
    out = putLittleEndian<std::uint32_t>(out, 36 + dataSize);
    out = putBytes(out, "WAVE");
    out = putBytes(out, "fmt ");
    out = putLittleEndian<std::uint32_t>(out, 16);
    out = putLittleEndian<std::uint16_t>(out, 1);
    out = putLittleEndian<std::uint16_t>(out, channels);
    out = putLittleEndian<std::uint32_t>(out, sampleRate);
    out = putLittleEndian<std::uint32_t>(out, sampleRate * channels * 2);
    out = putLittleEndian<std::uint16_t>(out, std::uint16_t(channels * 2));
    out = putLittleEndian<std::uint16_t>(out, 16);
    out = putBytes(out, "data");
    out = putLittleEndian<std::uint32_t>(out, dataSize);
    for (const float sample : samples) {
        out = putLittleEndian<std::int16_t>(out, wavSampleValue(sample));
    }
    return bytes;
}

Result<void, QString> writeWAVFile(std::span<const float> samples, const QString& path) {
    return writeFileAtomically(path, createWAVData(samples));
}
