#pragma once

// Checked system file calls for the writers that must know exactly what reached the disk (the
// atomic file writes and the growing WAV file). Safe on any thread.

#include <QString>
#include <cstddef>
#include <optional>
#include <sys/types.h>

// The system's text for an error number, such as "No space left on device".
QString systemErrorText(int errorNumber);

// Writes all of the bytes, resuming after partial writes and interruptions: at `offset` when one
// is given, else at the file's position. 0, or the error number of the write that failed (EIO
// for a write that wrote nothing).
int writeAllBytes(int descriptor, const char* data, std::size_t size,
                  std::optional<off_t> offset = std::nullopt);
