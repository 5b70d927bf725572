#pragma once

// How every stream and file is converted to the recording format (32-bit float, 16,000 Hz,
// mono), in one place, so that the benchmark comparing the conversion with sox can ask sox for the
// same: the channels are averaged into one, the rate is changed by soxr's high-quality recipe
// (SOXR_HQ: what sox's "rate -h" uses) in a single thread, and nothing is dithered, since the
// result stays in floating point. Files are read and converted `fileChunkFrames` frames at a time.

#include <cstddef>
#include <soxr.h>

namespace ConversionQuality {

inline constexpr unsigned long soxrRecipe = SOXR_HQ;
inline constexpr unsigned long soxrFlags = 0;
inline constexpr unsigned soxrThreads = 1;
inline constexpr std::size_t fileChunkFrames = 32768;

} // namespace ConversionQuality
