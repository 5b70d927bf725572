#pragma once

// Peak levels of a recording's WAV file for the history's waveform picture. The file is taken
// to be the application's own WAV format (a 44-byte header, then 16-bit mono samples); the
// header is not parsed. Safe to call from any thread.

#include "Foundation/Result.h"

#include <QString>
#include <vector>

// `count` levels in [-1, 1], in file order. The samples are split into `count` chunks of
// (samples / count) each; a level is the chunk's largest signed sample divided by 32767, or -1
// for an empty chunk. Samples after the last full chunk are not looked at. A file shorter than
// the header has no samples. A count of 0 or less gives an empty list. Fails only when the file
// cannot be read, with the reason.
Result<std::vector<float>, QString> loadWaveformPeaks(const QString& path, int count = 100);
