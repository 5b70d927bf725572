#pragma once

// Errors of the on-device whisper.cpp context.

#include <QString>

enum class WhisperError {
    couldNotInitializeContext, // the model file is missing, unreadable or not a whisper.cpp model
    transcriptionFailed,       // whisper.cpp could not run the model over the samples
};

QString describeWhisperError(WhisperError error);
