/*
 * Wraps the engine's C functions in C++ types. Both create functions end in an engine handle,
 * which the new object owns and frees when destroyed. Reading, writing and detection go through
 * that handle, and arrays the engine returns are copied into vectors and then given back to it.
 * extractSpeech needs no engine and works on the samples alone.
 */
#include "Speech/vad/Parladiarize.h"

#include "Foundation/Logging.h"

#include <algorithm>
#include <climits>
#include <cmath>

Result<std::unique_ptr<Parladiarize>, ParladiarizeError> Parladiarize::create(const QString& configPath) {
    const QByteArray text = configPath.toUtf8();
    VadHandle* handle = vad_create_from_path(text.constData());
    if (handle == nullptr)
        return fail(ParladiarizeError::invalidConfig);
    return std::make_unique<Parladiarize>(handle);
}

Result<std::unique_ptr<Parladiarize>, ParladiarizeError>
Parladiarize::create(const ParladiarizeConfig& config) {
    // Invalid UTF-16 in the path cannot be encoded; dump() would otherwise throw on it.
    if (!config.vadModelPath.isValidUtf16())
        return fail(ParladiarizeError::invalidConfig);
    const std::string text = config.toJson().dump();
    VadHandle* handle = vad_create_from_json(text.c_str());
    if (handle == nullptr)
        return fail(ParladiarizeError::invalidConfig);
    return std::make_unique<Parladiarize>(handle);
}

Parladiarize::Parladiarize(VadHandle* engineHandle) : handle(engineHandle) {}

Parladiarize::~Parladiarize() = default;

std::vector<float> Parladiarize::readWav(const QString& path) {
    int32_t count = 0;
    float* samples = vad_read_wav(handle.get(), path.toUtf8().constData(), &count);
    std::vector<float> result;
    // A null pointer or a count of zero leaves the result empty, which is how a failed read
    // reaches the caller.
    if (samples != nullptr && count > 0)
        result.assign(samples, samples + count);
    vad_free_samples(samples);
    return result;
}

int32_t Parladiarize::writeWav(const QString& path, const std::vector<float>& samples) {
    // The engine counts samples in 32 bits. A longer vector would be cut by the cast below, so it
    // is refused before any file is touched.
    if (samples.size() > size_t(INT32_MAX)) {
        Logging::error({"Too many samples for one WAV file:", qulonglong(samples.size())});
        return 0;
    }
    return vad_write_wav(handle.get(), path.toUtf8().constData(), samples.data(), int32_t(samples.size()));
}

std::vector<Parladiarize::Timestamp> Parladiarize::speechTimestamps(const std::vector<float>& samples) {
    if (samples.size() > size_t(INT32_MAX)) {
        // Too long for the engine: all of it is kept as speech rather than dropped.
        Logging::error({"Too many samples for speech detection:", qulonglong(samples.size())});
        return {Timestamp{0.0f, float(samples.size())}};
    }
    int32_t count = 0;
    ::Timestamp* found = vad_speech_timestamps(handle.get(), samples.data(), int32_t(samples.size()), &count);
    // The engine's global Timestamp and the nested one are different types, hence the copy field
    // by field before the engine's array is released.
    std::vector<Timestamp> result;
    if (found != nullptr)
        for (int32_t i = 0; i < count; ++i)
            result.push_back(Timestamp{found[i].start, found[i].end});
    vad_free_timestamps(found);
    return result;
}

std::vector<float> Parladiarize::extractSpeech(const std::vector<float>& samples,
                                               const std::vector<Timestamp>& timestamps, int padMs) {
    // 64-bit arithmetic, multiplying before dividing: 32 ms at 16000 Hz gives 32 * 16000 / 1000 =
    // 512 samples.
    const int64_t pad = int64_t(padMs) * samplerate / 1000;
    const auto count = int64_t(samples.size());
    std::vector<float> result;
    for (const auto& timestamp : timestamps) {
        // Anything but detector output (not finite, outside the samples, reversed) is clamped
        // into the samples, and an empty range adds nothing.
        if (!std::isfinite(timestamp.start) || !std::isfinite(timestamp.end))
            continue;
        // Clamped while still a double, because converting a value outside the integer's range is
        // undefined.
        const auto start = int64_t(std::clamp(double(timestamp.start), 0.0, double(count)));
        const auto end = int64_t(std::clamp(double(timestamp.end), 0.0, double(count)));
        // With 2200 samples and a pad of 512, the range 100 to 2000 becomes -412 to 2512 and is
        // cut to 0 to 2200.
        const int64_t from = std::max<int64_t>(0, start - pad);
        const int64_t to = std::min<int64_t>(end + pad, count);
        if (from < to)
            result.insert(result.end(), samples.begin() + from, samples.begin() + to);
    }
    return result;
}
