/*
 * Exposes the engine to C callers through a handle and plain arrays. Creation loads the
 * configuration, then the engine; the other calls check their arguments, run the C++ code and copy
 * its vectors into arrays made by calloc, which the free functions release. Missing input gives an
 * empty array with count 0 rather than null.
 */
#include "Speech/vad/vad.h"

#include "Foundation/Logging.h"
#include "Speech/vad/VadEngine.h"
#include "Speech/vad/WavFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

struct VadHandle {
    std::unique_ptr<VadEngine> engine;
};

namespace {

// Uses calloc because the release functions call std::free; the result is null when memory runs
// out.
template <typename T> T* allocateArray(size_t count) {
    // One element at least, so that an empty result is still a valid array to free.
    return static_cast<T*>(std::calloc(std::max<size_t>(count, 1), sizeof(T)));
}

// Each stage stops at the first failure, and what was already built is released by its owner.
VadHandle* createEngine(const char* config) {
    const auto loaded = loadVadConfig(config);
    if (!loaded)
        return nullptr;
    auto engine = VadEngine::create(*loaded);
    if (!engine)
        return nullptr;
    return new (std::nothrow) VadHandle{std::move(engine)};
}

} // namespace

extern "C" {

VadHandle* vad_create_from_path(const char* config) {
    return createEngine(config);
}

// Same path as the function above, since the loader itself tells a file from JSON text.
VadHandle* vad_create_from_json(const char* config) {
    return createEngine(config);
}

void vad_free(VadHandle* handle) {
    delete handle;
}

float* vad_read_wav(VadHandle* handle, const char* path, int32_t* count) {
    std::vector<float> samples;
    if (handle != nullptr && path != nullptr)
        samples = read_wav(path);
    // The count is reported as an int32_t, so a longer list could not be described to the caller.
    if (samples.size() > size_t(INT32_MAX)) {
        Logging::error({"Speech detection: the WAV file is too long"});
        samples.clear();
    }
    float* result = allocateArray<float>(samples.size());
    // Clearing the list keeps the reported count at 0 when the returned array is null.
    if (result == nullptr)
        samples.clear();
    else if (!samples.empty())
        std::memcpy(result, samples.data(), samples.size() * sizeof(float));
    if (count != nullptr)
        *count = int32_t(samples.size());
    return result;
}

int32_t vad_write_wav(VadHandle* handle, const char* path, const float* samples, int32_t count) {
    // A null sample pointer is accepted only together with a count of 0.
    if (handle == nullptr || path == nullptr || count < 0 || (samples == nullptr && count > 0))
        return 0;
    return write_wav(path, samples, size_t(count), handle->engine->config().SAMPLE_RATE, 1) ? 1 : 0;
}

Timestamp* vad_speech_timestamps(VadHandle* handle, const float* samples, int32_t count,
                                 int32_t* segmentCount) {
    std::vector<SpeechSegment> segments;
    if (handle != nullptr && (samples != nullptr || count <= 0)) {
        auto found = handle->engine->detector().process(samples, count);
        // Without a way to report the failure, all of the audio counts as speech: trimming
        // then keeps the whole recording instead of losing it.
        if (found)
            segments = std::move(*found);
        else if (count > 0)
            segments = {SpeechSegment{0, count}};
    }
    Timestamp* result = allocateArray<Timestamp>(segments.size());
    // As with the samples, a null result must go with a count of 0; it also keeps the loop below
    // from writing.
    if (result == nullptr)
        segments.clear();
    for (size_t i = 0; i < segments.size(); ++i)
        result[i] = Timestamp{float(segments[i].start), float(segments[i].end)};
    if (segmentCount != nullptr)
        *segmentCount = int32_t(segments.size());
    return result;
}

void vad_free_samples(float* samples) {
    std::free(samples);
}

void vad_free_timestamps(Timestamp* timestamps) {
    std::free(timestamps);
}

} // extern "C"
