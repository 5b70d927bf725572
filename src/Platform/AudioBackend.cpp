/*
 * Computes the size of one interleaved frame, sample bytes times channels: int16 stereo gives 4,
 * zero channels give 0.
 */
#include "Platform/AudioBackend.h"

uint32_t AudioStreamFormat::bytesPerFrame() const {
    uint32_t bytes = 4;
    switch (sampleType) {
    case AudioSampleType::int16:
        bytes = 2;
        break;
    case AudioSampleType::int32:
        bytes = 4;
        break;
    case AudioSampleType::float32:
        bytes = 4;
        break;
    case AudioSampleType::float64:
        bytes = 8;
        break;
    }
    return bytes * channels;
}
