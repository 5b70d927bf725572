/*
 * Converts recording metadata to and from the JSON of meta.json. Writing goes from toJson through
 * the text formatter to an atomic file write. Reading goes through small typed readers that share
 * one member lookup and give nothing or a neutral value for a member of an unsuitable type, so
 * fromJson needs no error path. The two directions are not exact mirrors, because some optional
 * members that are absent in the file come back set.
 */
#include "History/RecordingMetadata.h"

#include "Foundation/AtomicFile.h"
#include "History/MetadataJsonFormat.h"
#include "Speech/SegmentNumbers.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

using Json = nlohmann::json;

std::string utf8(const QString& text) {
    return text.toStdString();
}

// A 32-bit float as the shortest decimal that reads back as the same float.
Json floatNumber(float value) {
    // Widening 0.1f to double would be written as 0.10000000149011612; its shortest text "0.1" is
    // parsed instead, and that is what reaches the file. A whole number such as 2.0f becomes the
    // integer 2, which number() reads as well. The value must be finite, since "nan" or "inf" is
    // not JSON and parse would throw.
    std::array<char, 32> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return ec == std::errc() ? Json::parse(std::string(buffer.data(), end)) : Json(double(value));
}

// A missing member, an explicit null and a json that is not an object all give nullptr, so the
// readers below treat them alike. The pointer refers into json and must not outlive it.
const Json* member(const Json& json, const char* name) {
    if (!json.is_object()) {
        return nullptr;
    }
    const auto found = json.find(name);
    if (found == json.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

std::optional<QString> textOnly(const Json& json, const char* name) {
    const Json* value = member(json, name);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(value->get<std::string>());
}

// Unlike textOnly, this turns a number or boolean into its JSON text, so 1700 reads as "1700"; an
// object or array reads as empty.
QString textOrConverted(const Json& json, const char* name) {
    const Json* value = member(json, name);
    if (value == nullptr) {
        return {};
    }
    if (value->is_string()) {
        return QString::fromStdString(value->get<std::string>());
    }
    if (value->is_boolean()) {
        return value->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    }
    if (value->is_number()) {
        return QString::fromStdString(value->dump());
    }
    return {};
}

// A boolean counts as 1 or 0. Text gives nothing even when it spells a number, so "1.5" leaves the
// caller's default in place.
std::optional<float> number(const Json& json, const char* name) {
    const Json* value = member(json, name);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_number()) {
        return boundedSegmentNumber(value->get<double>());
    }
    if (value->is_boolean()) {
        return value->get<bool>() ? 1.0f : 0.0f;
    }
    return std::nullopt;
}

std::optional<qint64> integer(const Json& json, const char* name) {
    const Json* value = member(json, name);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_number_integer()) {
        return value->get<qint64>();
    }
    if (value->is_number_float()) {
        // Fractions are cut toward zero: 1499.9 reads as 1499 and -0.5 as 0.
        const double truncated = std::trunc(value->get<double>());
        // Casting a double outside the range of qint64 is undefined. The limit lies just below the
        // largest qint64, about 9.223e18, so whatever passes can be cast.
        if (!std::isfinite(truncated) || std::abs(truncated) > 9.2e18) {
            return std::nullopt;
        }
        return qint64(truncated);
    }
    if (value->is_boolean()) {
        return value->get<bool>() ? 1 : 0;
    }
    return std::nullopt;
}

// Any number is decided by speakerNumberOf. integer() is reached only for the rest, where it takes
// a boolean as 1 or 0 and gives nothing for text or a missing member.
std::optional<qint64> speaker(const Json& json) {
    const Json* value = member(json, "speaker");
    if (value != nullptr && value->is_number()) {
        return speakerNumberOf(*value);
    }
    return integer(json, "speaker");
}

// Only a JSON true counts; 1 and "true" both read as false.
bool boolean(const Json& json, const char* name) {
    const Json* value = member(json, name);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

// Returns a reference, either into json or to one shared empty array, so that the loops in
// fromJson need neither a copy nor a check. json must outlive its use.
const Json& list(const Json& json, const char* name) {
    static const Json empty = Json::array();
    const Json* value = member(json, name);
    return value != nullptr && value->is_array() ? *value : empty;
}

} // namespace

// The conversion to UTC has to come first because the text carries no offset: 15:07:09 at UTC+1 is
// written as 14:07:09.
QString RecordingMetadata::timestampText(const QDateTime& moment) {
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// ordered_json keeps insertion order, so the order of these assignments is the order in the file.
// An optional without a value leaves its key out instead of writing null.
nlohmann::ordered_json RecordingMetadata::toJson() const {
    nlohmann::ordered_json json;
    json["datetime"] = utf8(datetime);
    json["appVersion"] = utf8(appVersion);
    if (modelKey) {
        json["modelKey"] = utf8(*modelKey);
    }
    json["modelName"] = utf8(modelName);
    if (languageModelName) {
        json["languageModelName"] = utf8(*languageModelName);
    }
    json["duration"] = duration;
    json["processingTime"] = processingTime;
    json["recordingDevice"] = utf8(recordingDevice);
    json["languageSelected"] = utf8(languageSelected);
    json["literalPunctuationEnabled"] = literalPunctuationEnabled;
    json["translationEnabled"] = translationEnabled;
    json["rawResult"] = utf8(rawResult);
    json["result"] = utf8(result);
    json["realtimeEnabled"] = realtimeEnabled;
    json["separateSpeakersEnabled"] = separateSpeakersEnabled;
    json["systemAudioEnabled"] = systemAudioEnabled;
    json["applicationContextEnabled"] = applicationContextEnabled;
    json["prompt"] = utf8(prompt);
    if (llmResult) {
        json["llmResult"] = utf8(*llmResult);
    }
    if (modeName) {
        json["modeName"] = utf8(*modeName);
    }
    auto segmentArray = nlohmann::ordered_json::array();
    for (const RecordingSegment& segment : segments) {
        nlohmann::ordered_json object;
        object["text"] = utf8(segment.text);
        // Bounding comes before floatNumber, which cannot take a value that is not finite.
        object["start"] = floatNumber(boundedSegmentNumber(segment.start));
        object["end"] = floatNumber(boundedSegmentNumber(segment.end));
        if (segment.confidence) {
            object["confidence"] = floatNumber(boundedSegmentNumber(*segment.confidence));
        }
        if (segment.speaker) {
            object["speaker"] = *segment.speaker;
        }
        segmentArray.push_back(std::move(object));
    }
    json["segments"] = std::move(segmentArray);
    auto speakerArray = nlohmann::ordered_json::array();
    for (const RecordingSpeaker& speaker : speakers) {
        speakerArray.push_back({{"name", utf8(speaker.name)}});
    }
    json["speakers"] = std::move(speakerArray);
    if (state) {
        json["state"] = utf8(*state);
    }
    return json;
}

QByteArray RecordingMetadata::fileBytes() const {
    return formatMetadataJson(toJson());
}

// The complete text is built in memory before the file is touched, and an error of the write goes
// back to the caller unchanged.
Result<void, QString> RecordingMetadata::write(const QString& path) const {
    return writeFileAtomically(path, fileBytes());
}

RecordingMetadata RecordingMetadata::fromJson(const nlohmann::json& json) {
    RecordingMetadata metadata;
    // This replaces the initialiser's current time in every case, so a file without a datetime
    // gives an empty text and not the moment of reading.
    metadata.datetime = textOrConverted(json, "datetime");
    // modelKey, like modeName below, becomes a set but empty text when absent, so writing the
    // metadata back adds the key. languageModelName and llmResult stay unset and their keys stay
    // out.
    metadata.modelKey = textOnly(json, "modelKey").value_or(QString());
    metadata.modelName = textOnly(json, "modelName").value_or(QString());
    metadata.languageModelName = textOnly(json, "languageModelName");
    metadata.duration = integer(json, "duration").value_or(0);
    metadata.processingTime = integer(json, "processingTime").value_or(0);
    metadata.recordingDevice = textOnly(json, "recordingDevice").value_or(QString());
    metadata.languageSelected = textOnly(json, "languageSelected").value_or(QString());
    metadata.literalPunctuationEnabled = boolean(json, "literalPunctuationEnabled");
    metadata.translationEnabled = boolean(json, "translationEnabled");
    metadata.rawResult = textOnly(json, "rawResult").value_or(QString());
    metadata.result = textOnly(json, "result").value_or(QString());
    metadata.realtimeEnabled = boolean(json, "realtimeEnabled");
    metadata.separateSpeakersEnabled = boolean(json, "separateSpeakersEnabled");
    metadata.systemAudioEnabled = boolean(json, "systemAudioEnabled");
    metadata.applicationContextEnabled = boolean(json, "applicationContextEnabled");
    metadata.prompt = textOnly(json, "prompt").value_or(QString());
    metadata.llmResult = textOnly(json, "llmResult");
    metadata.modeName = textOnly(json, "modeName").value_or(QString());
    // An element that is not an object still yields a segment, with empty text and times of 0, so
    // the number of segments matches the file.
    for (const Json& element : list(json, "segments")) {
        RecordingSegment segment;
        segment.text = textOnly(element, "text").value_or(QString());
        segment.start = number(element, "start").value_or(0.0f);
        segment.end = number(element, "end").value_or(0.0f);
        // An absent confidence turns into a set 0, while an absent speaker stays unset.
        segment.confidence = number(element, "confidence").value_or(0.0f);
        segment.speaker = speaker(element);
        metadata.segments.push_back(std::move(segment));
    }
    // An unusable element becomes a speaker without a name, which keeps the later speakers at
    // their places in the list.
    for (const Json& element : list(json, "speakers")) {
        metadata.speakers.push_back(RecordingSpeaker{textOnly(element, "name").value_or(QString())});
    }
    // Stays unset when absent or not text, and isRecording() is then false.
    metadata.state = textOnly(json, "state");
    return metadata;
}
