#pragma once

// Audio files of any container and encoding the audio library writes (its SF_FORMAT values), for
// tests that hand the program files other than WAV.

#include <QString>
#include <vector>

namespace SoundFiles {

// Writes mono float samples at `sampleRate` to `path` in `format` (say SF_FORMAT_CAF |
// SF_FORMAT_PCM_16); false when the file cannot be written.
bool write(const QString& path, const std::vector<float>& samples, int sampleRate, int format);

} // namespace SoundFiles
