#pragma once

// The one WAV format the application writes: a 44-byte RIFF/WAVE header followed by 16-bit
// little-endian PCM. The recorder's output.wav and the bodies of the cloud uploads all come
// from createWAVData. Samples are 32-bit floats, nominally within [-1, 1]; with more than one
// channel the caller passes them already interleaved. Safe to call from any thread.

#include "Foundation/Result.h"

#include <QByteArray>
#include <QString>
#include <bit>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>

inline constexpr int wavHeaderSize = 44;

// x * 32767 in single precision, clamped to the 16-bit range and truncated toward zero.
// Values above 1 give 32767; NaN and values below about -1.00003 give -32768.
std::int16_t wavSampleValue(float sample);

// The two size fields of the header for n 16-bit values: the RIFF chunk (36 + 2n) and the data
// chunk (2n). None when they do not fit the header's 32 bits (n above 2,147,483,629, about 37
// hours at 16 kHz): such a file cannot be written, and sizes are never wrapped around.
struct WavChunkSizes {
    std::uint32_t riff = 0;
    std::uint32_t data = 0;
};
std::optional<WavChunkSizes> wavChunkSizes(std::uint64_t sampleCount);

// The 44-byte header for n values at the rate and channel count; none when n does not fit.
std::optional<QByteArray> wavHeader(std::uint64_t sampleCount, std::uint32_t sampleRate = 16000,
                                    std::uint16_t channels = 1);

// 16-bit little-endian values of the samples, as they follow the header.
QByteArray wavSampleData(std::span<const float> samples);

// Header and samples as one byte sequence of 44 + 2n bytes, n being the number of values (not
// frames). Empty when n does not fit the header (see wavChunkSizes). Within the callers' other
// limits (channels at most 32767, sampleRate * channels below 2^31) it cannot fail.
QByteArray createWAVData(std::span<const float> samples, std::uint32_t sampleRate = 16000,
                         std::uint16_t channels = 1);

// The error of a recording too long for the WAV header.
QString wavTooLongError();

// Encodes at 16000 Hz, one channel, and replaces the file at `path`. The bytes go through a
// temporary file beside it, so a failed write leaves the previous file whole. The error text
// describes what failed; too many samples for the header are refused.
Result<void, QString> writeWAVFile(std::span<const float> samples, const QString& path);

// The integer's bytes, least significant first.
template <std::integral T> QByteArray littleEndianData(T value) {
    using Unsigned = std::make_unsigned_t<T>;
    auto bits = static_cast<Unsigned>(value);
    QByteArray bytes(qsizetype(sizeof(T)), Qt::Uninitialized);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bytes[qsizetype(i)] = char(static_cast<unsigned char>(bits & 0xFFu));
        if constexpr (sizeof(T) > 1) {
            bits = Unsigned(bits >> 8);
        }
    }
    return bytes;
}
