/*
 * Reads WAV files into interleaved floats and writes floats back as WAV. Reading walks the chunks
 * in file order, remembers the format chunk, checks it when the data chunk arrives and decodes the
 * frames there, so the format must come before the data. All numbers are assembled byte by byte as
 * little-endian. Failures are logged and give an empty list or false; no partial audio is
 * returned.
 */
#include "Speech/vad/WavFile.h"

#include "Audio/AudioFileLimits.h"
#include "Foundation/Logging.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>

namespace {

constexpr uint16_t formatPcm = 1;
constexpr uint16_t formatFloat = 3;
constexpr uint16_t formatExtensible = 0xFFFE;

uint16_t u16(const unsigned char* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
// Each byte is widened before its shift, so that a top byte of 0x80 or more does not run into the
// sign bit of an int.
uint32_t u32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

struct WavFormat {
    uint16_t format = 0;
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;
    uint32_t sampleRate = 0;
    uint16_t blockAlign = 0;
};

// A true result guarantees what the reader relies on: blockAlign is above zero and equals channels
// times whole bytes per sample, for example 4 for 16-bit stereo. Depths such as 12 bits fail the
// lists below.
bool readable(const WavFormat& f) {
    if (f.channels == 0 || f.channels > AudioFileLimits::maximumChannels ||
        f.blockAlign != f.channels * (f.bitsPerSample / 8) ||
        f.sampleRate < uint32_t(AudioFileLimits::minimumSampleRate) ||
        f.sampleRate > uint32_t(AudioFileLimits::maximumSampleRate))
        return false;
    if (f.format == formatPcm)
        return f.bitsPerSample == 8 || f.bitsPerSample == 16 || f.bitsPerSample == 24 ||
               f.bitsPerSample == 32;
    if (f.format == formatFloat)
        return f.bitsPerSample == 32 || f.bitsPerSample == 64;
    return false;
}

// Expects a format that readable accepted, and bitsPerSample / 8 bytes at p.
float decodeSample(const unsigned char* p, const WavFormat& f) {
    if (f.format == formatFloat) {
        if (f.bitsPerSample == 32) {
            uint32_t bits = u32(p);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        uint64_t bits = uint64_t(u32(p)) | (uint64_t(u32(p + 4)) << 32);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return float(value);
    }
    switch (f.bitsPerSample) {
    case 8:
        // 8-bit samples are unsigned around 128: 0 becomes -1, 128 becomes 0 and 255 about 0.992.
        return (float(p[0]) - 128.0f) / 128.0f;
    case 16:
        return float(int16_t(u16(p))) / 32768.0f;
    case 24: {
        // The three bytes fill the top of a 32-bit word, and the shift back down carries the sign
        // along: FF FF FF becomes -1, not 16777215.
        int32_t value = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
        return float(value) / 8388608.0f;
    }
    // Only 32-bit PCM gets here, because readable lets no other depth through.
    default:
        return float(double(int32_t(u32(p))) / 2147483648.0);
    }
}

void putU16(std::string& out, uint16_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}
void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

} // namespace

std::vector<float> read_wav(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        Logging::error({"Failed to open WAV file."});
        return {};
    }
    return read_wav(file);
}

std::vector<float> read_wav(std::istream& file) {
    // The length is measured first to check the data chunk's claim later; a stream that cannot
    // seek is refused below.
    const std::streamoff fileBytes = file.seekg(0, std::ios::end).tellg();
    file.seekg(0, std::ios::beg);
    unsigned char riff[12];
    if (!file || fileBytes < 0 || !file.read(reinterpret_cast<char*>(riff), sizeof riff) ||
        std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
        Logging::error({"Failed to open WAV file."});
        return {};
    }
    std::optional<WavFormat> format;
    // Leaves only by returning: with audio at the data chunk, or with an error when no further
    // chunk header can be read.
    for (;;) {
        unsigned char header[8];
        if (!file.read(reinterpret_cast<char*>(header), sizeof header)) {
            Logging::error({"Failed to open WAV file."});
            return {};
        }
        const uint32_t size = u32(header + 4);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            // The fields below reach up to byte 15, so 16 bytes are the minimum; the upper bound
            // keeps a false size from causing a large allocation.
            if (size < 16 || size > 1024) {
                Logging::error({"Failed to open WAV file."});
                return {};
            }
            std::vector<unsigned char> body(size);
            if (!file.read(reinterpret_cast<char*>(body.data()), size)) {
                Logging::error({"Failed to open WAV file."});
                return {};
            }
            WavFormat f;
            f.format = u16(&body[0]);
            f.channels = u16(&body[2]);
            f.sampleRate = u32(&body[4]);
            f.blockAlign = u16(&body[12]);
            f.bitsPerSample = u16(&body[14]);
            // The sub-format code occupies bytes 24 and 25, hence the need for 26.
            if (f.format == formatExtensible && size >= 26)
                f.format = u16(&body[24]); // the sub-format GUID starts with the plain format code
            format = f;
            // Chunks are padded to even length; without this skip the next header would be read
            // one byte early.
            if (size % 2)
                file.ignore(1);
        } else if (std::memcmp(header, "data", 4) == 0) {
            // This check must precede the division by blockAlign, which could otherwise be zero.
            if (!format || !readable(*format)) {
                Logging::error({"Failed to open WAV file."});
                return {};
            }
            // Rounds down, so a trailing partial frame is dropped: 10 bytes at 4 per frame make 2
            // frames.
            const uint64_t frames = size / format->blockAlign;
            // Only what the file holds is read: its header may announce more.
            const std::streamoff at = file.tellg();
            const uint64_t bytesLeft = at >= 0 && fileBytes > at ? uint64_t(fileBytes - at) : 0;
            uint64_t framesRead = std::min(frames, bytesLeft / format->blockAlign);
            std::vector<unsigned char> bytes;
            // Memory is taken only when the stream holds every announced frame, so a tiny file
            // claiming gigabytes goes straight to the error below.
            if (framesRead == frames) {
                if (frames > uint64_t(AudioFileLimits::maximumDurationSeconds) * format->sampleRate) {
                    Logging::error({QString::asprintf("The WAV file lasts longer than %d hours.",
                                                      AudioFileLimits::maximumDurationSeconds / 3600)});
                    return {};
                }
                bytes.resize(size_t(frames * format->blockAlign));
                file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
                // Counted again from the bytes delivered, because a read can still fall short of
                // the measured length.
                framesRead = uint64_t(file.gcount()) / format->blockAlign;
            }
            if (framesRead < frames) {
                Logging::error({QString::asprintf("Failed to read all frames. Read %llu out of %llu.",
                                                  static_cast<unsigned long long>(framesRead),
                                                  static_cast<unsigned long long>(frames))});
                return {};
            }
            const size_t bytesPerSample = format->bitsPerSample / 8;
            std::vector<float> samples(size_t(frames) * format->channels, 0.0f);
            // Stays inside bytes, since readable made blockAlign equal channels times
            // bytesPerSample.
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = decodeSample(bytes.data() + i * bytesPerSample, *format);
            return samples;
        } else {
            // Skips an unknown chunk with its pad byte. Skipping past the end makes the next
            // header read fail, which ends the loop.
            file.ignore(std::streamsize(size) + (size % 2));
        }
    }
}

bool write_wav(const std::string& path, const float* samples, size_t count, int32_t sampleRate,
               int32_t channels) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file || channels <= 0 || sampleRate <= 0) {
        Logging::error({"Failed to initialize WAV file for writing."});
        return false;
    }
    // Channels was checked above zero before this division.
    const uint64_t frames = count / size_t(channels);
    const uint64_t dataBytes = frames * uint64_t(channels) * 4;
    // The RIFF size counts the 36 header bytes after it plus the data, and that sum must fit 32
    // bits.
    if (dataBytes > 0xFFFFFFFFull - 36) {
        Logging::error({"Failed to initialize WAV file for writing."});
        return false;
    }
    std::string header;
    header += "RIFF";
    // One second of mono at 16000 Hz has 64000 data bytes, so 64036 is written here.
    putU32(header, uint32_t(36 + dataBytes));
    header += "WAVEfmt ";
    putU32(header, 16);
    putU16(header, formatFloat);
    putU16(header, uint16_t(channels));
    putU32(header, uint32_t(sampleRate));
    putU32(header, uint32_t(sampleRate) * uint32_t(channels) * 4);
    putU16(header, uint16_t(channels * 4));
    putU16(header, 32);
    header += "data";
    putU32(header, uint32_t(dataBytes));
    file.write(header.data(), std::streamsize(header.size()));
    // Little-endian host: the floats go out as they are.
    file.write(reinterpret_cast<const char*>(samples), std::streamsize(dataBytes));
    file.flush();
    // The stream state after the flush covers every write before it. A count that is no multiple
    // of channels also returns false: 5 samples in stereo give 2 frames, and 4 is not 5.
    const uint64_t framesWritten = file ? frames : 0;
    if (framesWritten * uint64_t(channels) != count) {
        Logging::error(
            {QString::asprintf("Failed to write all samples. Expected to write %zu, but wrote %llu.", count,
                               static_cast<unsigned long long>(framesWritten))});
        return false;
    }
    return true;
}
