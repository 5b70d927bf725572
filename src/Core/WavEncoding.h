#pragma once

// The one WAV format the application writes: a 44-byte RIFF/WAVE header followed by 16-bit
// little-endian PCM. The recorder's output.wav and the bodies of the cloud uploads all come
// from createWAVData. Samples are 32-bit floats, nominally within [-1, 1]; with more than one
// channel the caller passes them already interleaved. Safe to call from any thread.

#include "Core/Result.h"

#include <QByteArray>
#include <QString>
#include <bit>
#include <concepts>
#include <cstdint>
#include <span>

inline constexpr int wavHeaderSize = 44;

// x * 32767 in single precision, clamped to the 16-bit range and truncated toward zero.
// Values above 1 give 32767; NaN and values below about -1.00003 give -32768.
std::int16_t wavSampleValue(float sample);

// Header and samples as one byte sequence of 44 + 2n bytes, n being the number of values (not
// frames). Within the callers' limits (n below 2^31, 36 + 2n within 32 bits, channels at most
// 32767, sampleRate * channels below 2^31) it cannot fail.
QByteArray createWAVData(std::span<const float> samples, std::uint32_t sampleRate = 16000,
                         std::uint16_t channels = 1);

// Encodes at 16000 Hz, one channel, and replaces the file at `path`. The bytes go through a
// temporary file beside it, so a failed write leaves the previous file whole. The error text
// describes what failed.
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
