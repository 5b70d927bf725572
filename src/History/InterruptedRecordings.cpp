/*
 * Finishes recordings whose metadata still says they are being recorded: it clears the state,
 * measures the duration from output.wav and writes the metadata back. Folders that do not qualify
 * are passed over, and a failed write is logged without stopping the rest, so the returned paths
 * are only those really completed.
 */
#include "History/InterruptedRecordings.h"

#include "Core/AudioDuration.h"
#include "Foundation/JsonFile.h"
#include "Foundation/Logging.h"
#include "History/RecordingMetadata.h"

#include <QDir>

QStringList InterruptedRecordings::complete(const QString& recordingsFolder, qint64 beforeSeconds) {
    QStringList completed;
    const QDir base(recordingsFolder);
    for (const QString& name : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        bool numbered = false;
        const qint64 seconds = name.toLongLong(&numbered);
        // The limit itself is excluded: with beforeSeconds at 1000, folder 999 is considered and
        // folder 1000 is left alone, as is a name that is not a number.
        if (!numbered || seconds >= beforeSeconds) {
            continue;
        }
        const QDir folder(base.filePath(name));
        const QString metaPath = folder.filePath(QStringLiteral("meta.json"));
        auto parsed = readJsonFile(metaPath);
        if (!parsed.ok() || !parsed.value().is_object()) {
            continue;
        }
        RecordingMetadata metadata = RecordingMetadata::fromJson(parsed.value());
        if (!metadata.isRecording()) {
            continue;
        }
        metadata.state.reset();
        metadata.duration = audioDurationMilliseconds(folder.filePath(QStringLiteral("output.wav")));
        if (const auto written = metadata.write(metaPath); !written) {
            logError(QStringLiteral("Could not complete the recording cut off in %1: %2")
                         .arg(folder.path(), written.error()));
            continue;
        }
        logInfo(QStringLiteral("Completed the recording cut off in ") + folder.path());
        completed << folder.path();
    }
    return completed;
}
