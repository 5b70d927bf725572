/*
 * Turns a recording and its metadata into label and value pairs, in display order, for the two
 * cards of the panel. The functions keep no state and do no drawing; optional values decide
 * whether their row exists, and the remaining values are turned into text here.
 */
#include "Views/History/MetadataPanelRows.h"

#include "Models/Language.h"

namespace MetadataPanelRows {

namespace {

QString yesNo(bool value) {
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

// The catalogue's name of the language (the streaming model's languages included); an id the
// catalogue lacks is shown as it stands, where the catalogue's own lookup would give German.
QString languageName(const QString& id) {
    // The first list with the id decides the name if both contain it.
    for (const auto* list : {&Language::allLanguages(), &Language::streamingLanguages()}) {
        for (const Language& language : *list) {
            if (language.id == id) {
                return language.name;
            }
        }
    }
    // An id of spaces alone also counts as unknown; any other unmatched id is returned untrimmed.
    return id.trimmed().isEmpty() ? QStringLiteral("Unknown") : id;
}

} // namespace

std::vector<Row> recordingRows(const Recording& recording) {
    return {{QStringLiteral("Duration"), recording.durationString, false},
            {QStringLiteral("Processing time"), recording.processingTimeString, true},
            {QStringLiteral("Taken at"), recording.datetimeISOString, true}};
}

std::vector<Row> configurationRows(const RecordingMetadata& metadata) {
    std::vector<Row> rows;
    // A mode name that is unset and one that is empty are treated alike: neither gets a row.
    const bool hasMode = metadata.modeName && !metadata.modeName->isEmpty();
    if (hasMode) {
        rows.push_back({QStringLiteral("Mode"), *metadata.modeName, false});
    }
    // The divider under the Mode row stands also without it.
    rows.push_back({QStringLiteral("Voice Model"), metadata.modelName, true});
    // Here only presence counts, so a name that is set but empty still gets its row. With neither
    // mode nor language model the card has 8 rows, with both it has 10.
    if (metadata.languageModelName) {
        rows.push_back({QStringLiteral("Language Model"), *metadata.languageModelName, true});
    }
    rows.push_back({QStringLiteral("Language"), languageName(metadata.languageSelected), true});
    rows.push_back({QStringLiteral("English Translation Enabled"), yesNo(metadata.translationEnabled), true});
    rows.push_back({QStringLiteral("Realtime Enabled"), yesNo(metadata.realtimeEnabled), true});
    rows.push_back(
        {QStringLiteral("Separate Speakers Enabled"), yesNo(metadata.separateSpeakersEnabled), true});
    rows.push_back({QStringLiteral("System Audio Enabled"), yesNo(metadata.systemAudioEnabled), true});
    rows.push_back({QStringLiteral("App Context Enabled"), yesNo(metadata.applicationContextEnabled), true});
    rows.push_back({QStringLiteral("App version"), metadata.appVersion, true});
    return rows;
}

} // namespace MetadataPanelRows
