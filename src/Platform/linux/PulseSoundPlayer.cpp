/*
 * Parses 16-bit PCM WAV bytes and plays the samples on pool threads. play() parses on the caller's
 * thread, so unusable data is logged there and takes no worker. The samples then move into a task
 * that scales them, opens a stream of its own and blocks until they are heard; tasks share neither
 * samples nor streams.
 */
#include "Platform/linux/PulseSoundPlayer.h"

#include "Foundation/Logging.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <vector>

namespace {

struct PcmSound {
    std::uint32_t sampleRate = 0;
    std::uint8_t channels = 0;
    std::vector<std::int16_t> samples;
};

// Little-endian integers at an offset the caller has checked to lie inside the data.
std::uint32_t readLE(const QByteArray& data, qsizetype offset, int bytes) {
    std::uint32_t value = 0;
    // The last byte is the highest, so it goes in first: 34 12 gives 0x12, then 0x1234.
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<std::uint8_t>(data.at(offset + i));
    }
    return value;
}

// Reads the format and data chunks of a RIFF file of 16-bit PCM.
std::optional<PcmSound> readPcm16(const QByteArray& data) {
    if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "WAVE") {
        return std::nullopt;
    }
    PcmSound sound;
    bool haveFormat = false;
    qsizetype offset = 12;
    while (offset + 8 <= data.size()) {
        const QByteArray id = data.mid(offset, 4);
        const auto size = readLE(data, offset + 4, 4);
        const qsizetype body = offset + 8;
        // The loop condition keeps body within the data, so the difference is not negative, and
        // the 64-bit comparison holds for any 32-bit size. Past this check the whole chunk can be
        // read.
        if (size > static_cast<std::uint64_t>(data.size() - body)) {
            return std::nullopt;
        }
        // The fields read below end at byte 16 of the chunk, hence the minimum size.
        if (id == "fmt " && size >= 16) {
            const auto format = static_cast<std::uint16_t>(readLE(data, body, 2));
            const auto channels = static_cast<std::uint16_t>(readLE(data, body + 2, 2));
            sound.sampleRate = readLE(data, body + 4, 4);
            const auto bits = static_cast<std::uint16_t>(readLE(data, body + 14, 2));
            if (format != 1 || bits != 16 || channels == 0 || channels > 8 || sound.sampleRate == 0) {
                return std::nullopt;
            }
            sound.channels = static_cast<std::uint8_t>(channels);
            // Samples mean nothing without a format, so a data chunk that comes before it is
            // skipped like an unknown one.
            haveFormat = true;
        } else if (id == "data" && haveFormat) {
            sound.samples.resize(size / 2);
            for (std::size_t i = 0; i < sound.samples.size(); ++i) {
                sound.samples[i] =
                    static_cast<std::int16_t>(readLE(data, body + 2 * static_cast<qsizetype>(i), 2));
            }
            return sound;
        }
        // Chunks are padded to an even length: a body of 5 bytes at offset 20 puts the next header
        // at 26.
        offset = body + size + (size % 2);
    }
    return std::nullopt;
}

void playPcm(PcmSound sound, float volume) {
    if (volume != 1.0f) {
        for (std::int16_t& sample : sound.samples) {
            const float scaled = std::round(static_cast<float>(sample) * volume);
            // Clamped before the cast, as converting an out-of-range float is undefined: 30000 at
            // volume 1.5 is 45000 and becomes 32767.
            sample = static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
        }
    }
    const pa_sample_spec spec{PA_SAMPLE_S16LE, sound.sampleRate, sound.channels};
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "parlavinetto", PA_STREAM_PLAYBACK, nullptr, "sound effect",
                                      &spec, nullptr, nullptr, &error);
    if (!stream) {
        logError(QStringLiteral("Could not play a sound: ") + QString::fromUtf8(pa_strerror(error)));
        return;
    }
    // The write returns once the samples are buffered; without the drain, freeing the stream would
    // cut off the end.
    if (pa_simple_write(stream, sound.samples.data(), sound.samples.size() * sizeof(std::int16_t), &error) <
            0 ||
        pa_simple_drain(stream, &error) < 0) {
        logError(QStringLiteral("Could not play a sound: ") + QString::fromUtf8(pa_strerror(error)));
    }
    pa_simple_free(stream);
}

} // namespace

PulseSoundPlayer::PulseSoundPlayer() {
    // At most two sounds play at once; a third waits in the pool's queue until a thread is free.
    pool_.setMaxThreadCount(2);
}

PulseSoundPlayer::~PulseSoundPlayer() {
    pool_.waitForDone();
}

void PulseSoundPlayer::play(const QByteArray& wavData, float volume) {
    auto sound = readPcm16(wavData);
    if (!sound) {
        logError(QStringLiteral("A sound file is not 16-bit PCM WAV"));
        return;
    }
    pool_.start([sound = std::move(*sound), volume]() mutable { playPcm(std::move(sound), volume); });
}
