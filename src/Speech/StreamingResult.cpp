/*
 * Forms the address of a live speech stream and decodes the messages that come back on it. Both
 * functions keep no state, so they can be called from any thread. The decoder walks down from the
 * channel to its first alternative and that one's words through small field readers that accept a
 * missing or mistyped value, so one odd word does not lose the whole message.
 */
#include "Speech/StreamingResult.h"

#include "Speech/CloudSpeechSettings.h"
#include "Speech/SegmentNumbers.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// The pointer leads into the parsed document and is valid only while that document lives. A key
// that holds null gives a pointer to a JSON null, not nullptr, so callers still test the type.
const json* field(const json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

QString textField(const json& object, const char* key) {
    const json* value = field(object, key);
    return value && value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString();
}

float floatField(const json& object, const char* key) {
    const json* value = field(object, key);
    return value && value->is_number() ? boundedSegmentNumber(value->get<double>()) : 0.0f;
}

// A missing or unusable speaker reads as 0. The result is at most maximumSpeakerNumber, which
// leaves ample room in a qint64 for the offset added later.
qint64 speakerField(const json& object, const char* key) {
    const json* value = field(object, key);
    return value ? speakerNumberOf(*value).value_or(0) : 0;
}

} // namespace

QUrl streamingURL(const QString& address, const QString& language, const QStringList& keywords, bool diarize,
                  int channels) {
    QUrl url =
        cloudEndpoint(address, QStringLiteral("/v1/listen"), {QStringLiteral("wss"), QStringLiteral("ws")});
    if (!url.isValid()) {
        return url;
    }
    QList<QPair<QString, QString>> items{
        {QStringLiteral("encoding"), QStringLiteral("linear16")},
        {QStringLiteral("diarize"), diarize ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("sample_rate"), QStringLiteral("16000")},
        {QStringLiteral("channels"), QString::number(channels)},
    };
    // Only a stream of two or more channels asks for separate treatment of each channel; for one
    // channel the item is left out.
    if (channels >= 2) {
        items.append({QStringLiteral("multichannel"), QStringLiteral("true")});
    }
    items.append({QStringLiteral("smart_format"), QStringLiteral("true")});
    items.append({QStringLiteral("interim_results"), QStringLiteral("true")});
    items.append({QStringLiteral("model"), QStringLiteral("nova-2")});
    items.append({QStringLiteral("language"), language});
    for (const QString& keyword : keywords) {
        items.append({QStringLiteral("keywords"), keyword});
    }
    url.setQuery(encodedQuery(items), QUrl::StrictMode);
    return url;
}

std::optional<StreamingResult> decodeStreamingResult(const QByteArray& message, qint64 speakerOffset) {
    const json root = json::parse(message.begin(), message.end(), nullptr, false);
    // JSON that is not an object, such as a bare number, passes this check but has no "channel"
    // and ends at the next one.
    if (root.is_discarded()) {
        return std::nullopt;
    }
    const json* channel = field(root, "channel");
    const json* alternatives = channel ? field(*channel, "alternatives") : nullptr;
    // The emptiness test has to come before front(), which is undefined on an empty array.
    if (!alternatives || !alternatives->is_array() || alternatives->empty()) {
        return std::nullopt;
    }
    const json& alternative = alternatives->front();
    StreamingResult result;
    result.transcript = textField(alternative, "transcript");
    if (const json* words = field(alternative, "words"); words && words->is_array()) {
        for (const json& word : *words) {
            // With an offset of 2, a word of speaker 1 is stored as speaker 3, and a word without
            // a speaker as speaker 2.
            result.segments.push_back(RecordingSegment{
                textField(word, "punctuated_word"), floatField(word, "start"), floatField(word, "end"),
                floatField(word, "confidence"), speakerField(word, "speaker") + speakerOffset});
        }
    }
    // Without a boolean "is_final" the result keeps its default and counts as interim.
    if (const json* isFinal = field(root, "is_final"); isFinal && isFinal->is_boolean()) {
        result.isFinal = isFinal->get<bool>();
    }
    return result;
}
