/*
 * Turns the JSON answer into plain structs and those into a transcript. The small readers fetch
 * one value each and throw a DecodeError carrying the path they were given; decode walks channels,
 * alternatives and words with them. decodeDeepgramResponse is the border where exceptions become a
 * failed Result. transcriptOf works on the finished structs alone and needs no JSON.
 */
#include "Speech/DeepgramResponse.h"

#include "Speech/SegmentNumbers.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// Carries the message from a reader up to decodeDeepgramResponse, which catches it.
struct DecodeError {
    QString message;
};

// Returns a reference into the parsed document, which must outlive it. The object check comes
// first because find on anything else returns end(), which would be reported as a missing key.
const json& member(const json& object, const char* key, const QString& path) {
    if (!object.is_object()) {
        throw DecodeError{QStringLiteral("%1 is not an object").arg(path)};
    }
    const auto found = object.find(key);
    if (found == object.end()) {
        throw DecodeError{QStringLiteral("%1.%2 is missing").arg(path, QLatin1String(key))};
    }
    return *found;
}

QString text(const json& object, const char* key, const QString& path) {
    const json& value = member(object, key, path);
    if (!value.is_string()) {
        throw DecodeError{QStringLiteral("%1.%2 is not a string").arg(path, QLatin1String(key))};
    }
    return QString::fromStdString(value.get<std::string>());
}

// Integers count as numbers too, so 3 and 3.0 read alike. `where` is the full path of the value,
// unlike `path` in the other readers, which append the key themselves.
float number(const json& value, const QString& where) {
    if (!value.is_number()) {
        throw DecodeError{QStringLiteral("%1 is not a number").arg(where)};
    }
    return boundedSegmentNumber(value.get<double>());
}

const json& array(const json& object, const char* key, const QString& path) {
    const json& value = member(object, key, path);
    if (!value.is_array()) {
        throw DecodeError{QStringLiteral("%1.%2 is not an array").arg(path, QLatin1String(key))};
    }
    return value;
}

DeepgramWord decodeWord(const json& object, const QString& path) {
    DeepgramWord word;
    word.word = text(object, "word", path);
    word.start = number(member(object, "start", path), path + QStringLiteral(".start"));
    word.end = number(member(object, "end", path), path + QStringLiteral(".end"));
    // A missing confidence and a null one both leave the optional empty; a string here still fails
    // the decoding. Calling find directly is fine because the reads above have already established
    // that `object` is an object.
    if (const auto found = object.find("confidence"); found != object.end() && !found->is_null()) {
        word.confidence = number(*found, path + QStringLiteral(".confidence"));
    }
    word.punctuatedWord = text(object, "punctuated_word", path);
    return word;
}

DeepgramResponse decode(const json& root) {
    DeepgramResponse response;
    const json& results = member(root, "results", QStringLiteral("answer"));
    const QString resultsPath = QStringLiteral("results");
    int channelIndex = 0;
    for (const json& channel : array(results, "channels", resultsPath)) {
        // The index goes into the path before the element is read, so an error points at the exact
        // place, such as "results.channels[0].alternatives[0].words[3].start is not a number".
        const QString channelPath = QStringLiteral("results.channels[%1]").arg(channelIndex++);
        DeepgramChannel decodedChannel;
        int alternativeIndex = 0;
        for (const json& alternative : array(channel, "alternatives", channelPath)) {
            const QString alternativePath =
                QStringLiteral("%1.alternatives[%2]").arg(channelPath).arg(alternativeIndex++);
            DeepgramAlternative decoded;
            decoded.transcript = text(alternative, "transcript", alternativePath);
            int wordIndex = 0;
            for (const json& word : array(alternative, "words", alternativePath)) {
                decoded.words.push_back(
                    decodeWord(word, QStringLiteral("%1.words[%2]").arg(alternativePath).arg(wordIndex++)));
            }
            decodedChannel.alternatives.push_back(std::move(decoded));
        }
        response.results.channels.push_back(std::move(decodedChannel));
    }
    return response;
}

} // namespace

Result<DeepgramResponse, QString> decodeDeepgramResponse(const QByteArray& body) {
    // The last argument switches parse exceptions off: broken text yields a discarded value,
    // tested next.
    const json root = json::parse(body.begin(), body.end(), nullptr, false);
    if (root.is_discarded()) {
        return fail(QStringLiteral("the answer is not valid JSON"));
    }
    try {
        return decode(root);
    } catch (const DecodeError& error) {
        return fail(error.message);
    } catch (const json::exception& error) {
        return fail(QString::fromUtf8(error.what()));
    }
}

Transcript transcriptOf(const DeepgramResponse& response) {
    const auto& channels = response.results.channels;
    if (channels.empty() || channels.front().alternatives.empty()) {
        return {};
    }
    const DeepgramAlternative& alternative = channels.front().alternatives.front();
    Transcript transcript;
    transcript.text = alternative.transcript;
    // Segments keep the order of the words in the answer. An alternative without words still gives
    // its text, with no segments.
    for (const DeepgramWord& word : alternative.words) {
        transcript.segments.push_back(
            RecordingSegment{word.punctuatedWord, word.start, word.end, word.confidence, std::nullopt});
    }
    return transcript;
}
