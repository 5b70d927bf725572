#pragma once

// For the readers that take a path: each input is written to a file in a folder of the fuzz
// process's own, removed when the process ends.

#include <QString>
#include <cstddef>
#include <cstdint>

QString scratchFolder();
// Writes the bytes to `name` in the scratch folder and returns the file's path.
QString scratchFile(const QString& name, const uint8_t* data, size_t size);
// Removes everything in the scratch folder (what a reader wrote or kept aside).
void clearScratchFolder();
