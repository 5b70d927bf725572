/*
 * Builds a history record in one pass through the constructor: the audio file is probed, meta.json
 * is read and parsed into metadata, and the display texts are derived from that metadata last.
 */
#include "History/Recording.h"

#include "Core/AudioDuration.h"
#include "Core/DateTexts.h"
#include "Core/TimeUtilities.h"
#include "Foundation/JsonFile.h"
#include "Foundation/Logging.h"
#include "Models/Language.h"
#include "Models/Model.h"

#include <QFile>

// The parameters share the members' names and are moved from here, so later uses must go through
// this->. hasAudio relies on audioURL being declared, and therefore initialised, before it.
Recording::Recording(QString folderURL, QString metaURL, QString audioURL)
    : folderURL(std::move(folderURL)), metaURL(std::move(metaURL)), audioURL(std::move(audioURL)),
      hasAudio(audioDurationMilliseconds(this->audioURL) > 0), id(QUuid::createUuid()) {
    QFile file(this->metaURL);
    if (!file.open(QIODevice::ReadOnly)) {
        logError(QStringLiteral("Error parsing metadata: ") + file.errorString());
        metadata = fallbackMetadata();
        return;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before a failure, so only the error state tells a broken
    // read from a short file.
    if (file.error() != QFileDevice::NoError) {
        logError(QStringLiteral("Error parsing metadata: ") + file.errorString());
        metadata = fallbackMetadata();
        return;
    }
    // Bytes that are not JSON read as a document without members: every field takes its default.
    // Bytes nested too deeply read the same way.
    auto parsed = parseJsonDocument(bytes);
    metadata = RecordingMetadata::fromJson(parsed.ok() ? std::move(parsed).value() : nlohmann::json());
    durationString = formatDuration(metadata.duration);
    processingTimeString = formatDuration(metadata.processingTime);
    datetimeISOString = formatDateTime(metadata.datetime);
    dateString = formatDayMonth(metadata.datetime);
    timeRangeString = formatTimeOfDay(metadata.datetime);
}

// languageModelName and modeName are set but empty, so toJson would write their keys, which it
// leaves out for nullopt.
RecordingMetadata Recording::fallbackMetadata() {
    RecordingMetadata fallback;
    fallback.modelKey = Model::small().id;
    fallback.modelName = Model::small().displayName();
    fallback.languageModelName = QString();
    fallback.languageSelected = Language::english().id;
    fallback.modeName = QString();
    return fallback;
}
