#pragma once

// Recordings cut off by a kill, a crash or a quit before their transcription was written: their
// meta.json still says "recording" (RecordingMetadata::state). At start-up each one is completed
// from its output.wav (its duration), so that it stays in the history, ready to be processed
// again. Files of earlier versions have no state and are left as they are. Any thread.

#include <QString>
#include <QStringList>

namespace InterruptedRecordings {

// Completes the recordings in `recordingsFolder` whose folders are named by a second before
// `beforeSeconds` (a recording of this run is never touched); returns the folders completed.
// A folder that cannot be completed now (its meta.json cannot be written) is logged and tried
// again at the next start.
QStringList complete(const QString& recordingsFolder, qint64 beforeSeconds);

} // namespace InterruptedRecordings
