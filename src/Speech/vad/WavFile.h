#pragma once

// The speech-detection engine's WAV files. Reading accepts PCM (8, 16, 24 or 32 bits) and IEEE
// float (32 or 64 bits), any channel count, and returns interleaved floats in -1 … 1. Writing
// makes 32-bit IEEE float files.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// The samples, or an empty list when the file cannot be opened, is not a WAV file it can read
// (its rate or channel count outside AudioFileLimits), lasts longer than the limit, or holds
// fewer frames than its header announces. No more is read or kept than the file holds.
std::vector<float> read_wav(const std::string& path);
// The same over a stream holding the file's bytes from its start.
std::vector<float> read_wav(std::istream& file);

// True when all count / channels frames were written.
bool write_wav(const std::string& path, const float* samples, size_t count, int32_t sampleRate,
               int32_t channels);
