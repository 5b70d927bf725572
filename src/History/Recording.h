#pragma once

// One recording as it lies on disk: its folder in "recordings", the folder's meta.json and
// audio file, the metadata read from meta.json, and the display texts of its duration,
// processing time and date, computed once when the record is built so that the history's views
// only show them. A plain value; each build gets a new `id`, the folder is what stays the same.
// Building one reads meta.json and the audio file's header.

#include "History/RecordingMetadata.h"

#include <QString>
#include <QUuid>

struct Recording {
    // Reads meta.json synchronously on the calling thread. Never fails: a file that cannot be
    // read gives the fallback metadata (logged) and empty display texts; a file that is not
    // valid JSON reads as a record of defaults.
    Recording(QString folderURL, QString metaURL, QString audioURL);

    QString folderURL;
    QString metaURL;
    QString audioURL; // output-converted.wav or output.wav, chosen by the caller
    // Whether that file is there and holds audio; false for a recording whose audio could not be
    // saved, which the history shows as a recording without audio.
    bool hasAudio = false;
    QUuid id;
    RecordingMetadata metadata;
    QString durationString;
    QString processingTimeString;
    QString datetimeISOString;
    QString dateString;
    QString timeRangeString;

    // What a recording whose meta.json cannot be read shows.
    static RecordingMetadata fallbackMetadata();
};
