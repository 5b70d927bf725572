#pragma once

// The flat interface of the speech-detection engine. Arrays returned here belong to the caller
// and are released with the matching free function, also when their count is 0; input arrays
// are copied. One call at a time per handle.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VadHandle VadHandle;

typedef struct Timestamp {
    float start; // first sample
    float end;   // one past the last sample
} Timestamp;

// `config` is the path of a JSON configuration file or the JSON text itself. Null on failure.
VadHandle* vad_create_from_path(const char* config);
VadHandle* vad_create_from_json(const char* config);
void vad_free(VadHandle* handle);

float* vad_read_wav(VadHandle* handle, const char* path, int32_t* count);
int32_t vad_write_wav(VadHandle* handle, const char* path, const float* samples, int32_t count);
Timestamp* vad_speech_timestamps(VadHandle* handle, const float* samples, int32_t count,
                                 int32_t* segmentCount);

void vad_free_samples(float* samples);
void vad_free_timestamps(Timestamp* timestamps);

#ifdef __cplusplus
}
#endif
