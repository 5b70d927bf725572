#pragma once

// A whole audio file as recording samples (32-bit float, 16,000 Hz, mono), read and converted
// chunk by chunk on the calling thread: the limits are AudioFileReader's, the conversion is
// ConversionQuality's. The error text tells the user why the file cannot be read whole.

#include "Foundation/Result.h"

#include <QString>
#include <vector>

Result<std::vector<float>, QString> recordingSamplesOfFile(const QString& path);

// Whether the file can be read as audio before anything is done with it: a regular file (no
// folder, device or pipe) whose header the audio library reads, within AudioFileLimits. The error
// tells the user why not. Reads the header only.
Result<void, QString> checkAudioFile(const QString& path);

// What the user is told about a file that is not transcribed: which file, and why.
QString refusedAudioFileText(const QString& path, const QString& reason);
