#pragma once

// A check of a GGUF model file before it takes a model's place or is loaded: the header, the
// metadata and the tensor table are read (not the weights), and every tensor's data must lie
// inside the file, the test llama.cpp's loader makes when it loads the model. A download cut off
// halfway fails it. The file is read here and not through ggml's own GGUF reader, which stops
// the whole process on some damaged files (a key without a name, an alignment of another type, a
// dimension of 0).
//
// Synchronous, on the caller's thread.

#include "Foundation/Result.h"

#include <QString>

// The error text names what is wrong, for the log.
Result<void, QString> checkGgufModelFile(const QString& path);
