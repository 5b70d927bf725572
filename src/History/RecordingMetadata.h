#pragma once

// The metadata of one recording, kept as meta.json in the recording's folder. The dictation
// writes it first when the recording starts (with `state` "recording" and what is known then), so
// that a recording cut off by a kill or a crash is still found; then once after transcription and
// again after the language model has answered. The history reads it back with a tolerant reader
// that turns every missing or mistyped member into its default; files of earlier versions have no
// `state` and read as finished recordings. Plain value; copy it between threads freely.

#include "Foundation/Result.h"
#include "History/RecordingSpeaker.h"
#include "Speech/RecordingSegment.h"

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

struct RecordingMetadata {
    QString datetime = timestampText(QDateTime::currentDateTimeUtc());
    QString appVersion = QStringLiteral(PARLAVINETTO_VERSION);
    std::optional<QString> modelKey;
    QString modelName;
    std::optional<QString> languageModelName;
    qint64 duration = 0;       // milliseconds of the whole recording
    qint64 processingTime = 0; // milliseconds from the start of transcription to the cleaned text
    QString recordingDevice;
    QString languageSelected;
    bool literalPunctuationEnabled = false;
    bool translationEnabled = false;
    QString rawResult;
    QString result;
    bool realtimeEnabled = false;
    bool separateSpeakersEnabled = false;
    bool systemAudioEnabled = false;
    bool applicationContextEnabled = false;
    QString prompt;
    std::optional<QString> llmResult;
    std::optional<QString> modeName;
    std::vector<RecordingSegment> segments;
    std::vector<RecordingSpeaker> speakers;
    // After the 22 members of a finished recording, and only while it is not finished:
    // recordingState while it records and until its transcription is written.
    std::optional<QString> state;

    static inline const QString recordingState = QStringLiteral("recording");
    bool isRecording() const { return state == recordingState; }

    // "2024-03-05T14:07:09": universal time, no fraction, no zone designator.
    static QString timestampText(const QDateTime& moment);

    // The JSON object of meta.json. A segment's time or confidence that is not a finite number is
    // written bounded (see SegmentNumbers.h), so the metadata can always be written.
    nlohmann::ordered_json toJson() const;

    // The bytes of meta.json (see MetadataJsonFormat.h).
    QByteArray fileBytes() const;
    // Writes meta.json at `path` (its folder must exist), replacing the old file atomically.
    Result<void, QString> write(const QString& path) const;

    // Never fails: anything missing, null or of another type reads as its default.
    static RecordingMetadata fromJson(const nlohmann::json& json);
};
