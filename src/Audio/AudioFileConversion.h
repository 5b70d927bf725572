#pragma once

// A whole audio file as recording samples (32-bit float, 16,000 Hz, mono), read and converted
// chunk by chunk on the calling thread: the limits are AudioFileReader's, the conversion is
// ConversionQuality's. The error text tells the user why the file cannot be read whole.

#include "Core/Result.h"

#include <QString>
#include <vector>

Result<std::vector<float>, QString> recordingSamplesOfFile(const QString& path);
