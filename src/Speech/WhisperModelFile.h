#pragma once

// A look at a whisper.cpp model file's header before whisper.cpp loads it: whisper.cpp aborts
// the process on some corrupt headers (an unknown weight type) instead of failing the load.

#include <QString>

// False for a file with the ggml magic whose sizes or weight type cannot be right. Files
// without the magic, missing or unreadable ones are left to whisper.cpp, which refuses them.
bool whisperModelHeaderIsPlausible(const QString& path);
