#pragma once

// The length of an audio file. Safe to call from any thread.

#include <QString>
#include <cstdint>

// The duration in whole milliseconds (truncated), 0 when the file cannot be opened as audio or
// its length is unknown.
std::int64_t audioDurationMilliseconds(const QString& path);
