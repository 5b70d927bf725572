#pragma once

// A check of a whisper.cpp model file before whisper.cpp is given it. whisper.cpp trusts its
// file: hyper-parameters it cannot compute with (head counts that do not divide the width, a
// weight type whose blocks do not fit the rows), a tensor table that does not match them, or sizes
// beyond the end of the file make it abort the process, which no exception handler can stop, or
// read out of bounds, or set aside memory the file never fills. The check reads the header, the
// mel filters, the vocabulary and the tensor table (skipping the weights) and accepts only what
// whisper.cpp loads and runs: the sizes of the published models' families, every tensor present
// once with the shape and size whisper.cpp expects, and all of it inside the file.
//
// Synchronous, on the caller's thread; reads the device from its current position.

#include "Foundation/Result.h"

#include <QIODevice>
#include <QString>

// The error text names what is wrong, for the log.
Result<void, QString> checkWhisperModelFile(const QString& path);
Result<void, QString> checkWhisperModelFile(QIODevice& device);
