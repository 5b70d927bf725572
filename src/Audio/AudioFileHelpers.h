#pragma once

// Stateless operations on audio files and deinterleaved float buffers: reading a whole file,
// writing a buffer, cutting a time range, fading in and out, and copying frames between buffers.
// Files are read in their processing format: 32-bit float, one array per channel, at the file's rate.

#include "Audio/PcmBuffer.h"
#include "Foundation/Result.h"

#include <QStringList>
#include <optional>
#include <vector>

// The file name extensions (without the dot, lower case, each once) of the audio formats that the
// audio library opens from a file's own header: the files a recording can be read from.
QStringList readableAudioFileExtensions();

// The whole file in one buffer, read chunk by chunk within AudioFileLimits; none when it cannot
// be opened or its format is outside the limits. A failed read is logged and the buffer returned
// with what was read.
PcmBufferPtr readIntoBuffer(const QString& path);
std::optional<std::vector<std::vector<float>>> readFloatSamples(const QString& path);
// Writes the buffer as a float CAF file (the format of its extension otherwise decided by
// libsndfile); the error text describes what failed.
Result<void, QString> writeBuffer(const QString& path, const PcmBuffer& buffer);

PcmBufferPtr extractSegment(const PcmBuffer& buffer, double startTime, double endTime);
// A faded copy, or the buffer itself when it cannot be faded.
PcmBufferPtr fade(const PcmBufferPtr& buffer, double fadeIn, double fadeOut, bool linear = false);
// Cuts [start, end] of the file (faded when asked) into a CAF file at `destination` with its
// extension made "caf"; the written path, or none.
std::optional<QString> editAudioFile(const QString& source, const QString& destination, double startTime,
                                     double endTime, double fadeIn = 0, double fadeOut = 0);

// Copies frames of `source` from `readOffset` (count 0: all) to the end of `destination`; the
// number copied, 0 on failure.
uint32_t copyFrames(PcmBuffer& destination, const PcmBuffer& source, uint32_t readOffset = 0,
                    uint32_t frameCount = 0);
// Appends frames of a float buffer of the same format (first two channels).
void appendFrames(PcmBuffer& destination, const PcmBuffer& source, int64_t startingFrame,
                  uint32_t frameCount);
void appendFrames(PcmBuffer& destination, const PcmBuffer& source);
