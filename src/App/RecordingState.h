#pragma once

// The state of the one dictation in progress, owned by WhisperState and observed by the status
// item and the recording window.

#include <QMetaType>
#include <QString>

enum class RecordingState { initializing, ready, recording, processing, printing, complete };

// The case name ("initializing", "ready", ...), for log lines.
QString recordingStateName(RecordingState state);

Q_DECLARE_METATYPE(RecordingState)
