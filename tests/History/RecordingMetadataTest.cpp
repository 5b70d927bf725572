/*
 * Checks how a recording's metadata is turned into JSON and back. The writing tests start from one
 * sample record and look at the member order, the optional members left out and the exact text of
 * the file. The reading tests feed in text with wrong types, missing members and numbers out of
 * range, and expect a usable record each time instead of an exception. Several tests do both,
 * because what is written must survive being read, apart from a few values that change on the way.
 */
#include "History/RecordingMetadata.h"

#include "Speech/SegmentNumbers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// With false as its last argument the parser does not throw on bad text but returns a discarded
// value, so fromJson() can be tested with text that is not JSON at all.
RecordingMetadata parse(const std::string& text) {
    return RecordingMetadata::fromJson(nlohmann::json::parse(text, nullptr, false));
}

// The first segment has neither confidence nor speaker and the second has both, so one record
// covers both forms. The times and the confidence are exact in binary, which lets the tests
// compare them with ==. Optional members not set here, such as llmResult, stay without a value.
RecordingMetadata sampleRecord() {
    RecordingMetadata metadata;
    metadata.datetime = QStringLiteral("2024-03-05T14:07:09");
    metadata.modelKey = QStringLiteral("small.en");
    metadata.modelName = QStringLiteral("Standard (English)");
    metadata.duration = 1500;
    metadata.processingTime = 320;
    metadata.languageSelected = QStringLiteral("en");
    metadata.literalPunctuationEnabled = true;
    metadata.rawResult = QStringLiteral("see https://example.org/a");
    metadata.result = QStringLiteral("Grüße, Welt");
    metadata.modeName = QStringLiteral("Default");
    metadata.segments = {RecordingSegment{QStringLiteral("Hello"), 0.0f, 0.5f, std::nullopt, std::nullopt},
                         RecordingSegment{QStringLiteral("world"), 0.5f, 1.25f, 0.875f, 2}};
    return metadata;
}

TEST(RecordingMetadata, TimestampIsUniversalTimeWithoutZone) {
    // 15:07:09 at an offset of 3600 seconds is 14:07:09 in universal time. The text carries no
    // mark for the zone, so a reader has to know that it is universal time.
    const QDateTime moment(QDate(2024, 3, 5), QTime(15, 7, 9), QTimeZone(3600));
    EXPECT_EQ(RecordingMetadata::timestampText(moment), QStringLiteral("2024-03-05T14:07:09"));
}

TEST(RecordingMetadata, WritesTheMembersInOrderWithOptionalsLeftOut) {
    RecordingMetadata metadata = sampleRecord();
    // modelKey and modeName are set in the sample, so they must be cleared to show that an
    // optional without a value is omitted rather than written as null.
    metadata.modelKey.reset();
    metadata.modeName.reset();
    const auto json = metadata.toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) {
        keys.push_back(key);
    }
    // The list is not alphabetical, so toJson() has to return a JSON type that keeps the order of
    // insertion. An empty list is still written: the sample has no speakers, yet "speakers" is
    // there.
    const std::vector<std::string> expected = {"datetime",
                                               "appVersion",
                                               "modelName",
                                               "duration",
                                               "processingTime",
                                               "recordingDevice",
                                               "languageSelected",
                                               "literalPunctuationEnabled",
                                               "translationEnabled",
                                               "rawResult",
                                               "result",
                                               "realtimeEnabled",
                                               "separateSpeakersEnabled",
                                               "systemAudioEnabled",
                                               "applicationContextEnabled",
                                               "prompt",
                                               "segments",
                                               "speakers"};
    EXPECT_EQ(keys, expected);
    const auto& first = json["segments"][0];
    EXPECT_FALSE(first.contains("confidence"));
    EXPECT_FALSE(first.contains("speaker"));
    EXPECT_EQ(json["segments"][1]["speaker"], 2);
    // The text is compared to catch digits gained when a float is widened. 1.25 is exact, while
    // 0.1f would come out as 0.10000000149011612.
    EXPECT_EQ(json["segments"][1]["end"].dump(), "1.25");
}

TEST(RecordingMetadata, ARecordingInProgressSaysSoAfterTheMembersOfAFinishedOne) {
    RecordingMetadata metadata = sampleRecord();
    metadata.state = RecordingMetadata::recordingState;
    const auto json = metadata.toJson();
    // The last member is looked at, so a state added anywhere before "speakers" would fail here.
    EXPECT_EQ(std::prev(json.end()).key(), "state");
    EXPECT_EQ(json["state"], "recording");
    // Going through text turns the ordered value into the plain JSON type that fromJson() is given
    // in these tests.
    EXPECT_TRUE(RecordingMetadata::fromJson(nlohmann::json::parse(json.dump())).isRecording());
    // Written by an earlier version, or finished: no state.
    EXPECT_FALSE(
        RecordingMetadata::fromJson(nlohmann::json::parse(sampleRecord().toJson().dump())).isRecording());
    // A state that is not text counts as no state and does not throw.
    EXPECT_FALSE(RecordingMetadata::fromJson(nlohmann::json{{"state", 3}}).isRecording());
}

TEST(RecordingMetadata, FileTextIsIndentedWithEscapedSlashesAndReadsBack) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("meta.json"));
    const RecordingMetadata metadata = sampleRecord();
    ASSERT_TRUE(metadata.write(path).ok());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The library's own indented output puts no space before the colon and leaves slashes
    // unescaped, so replacing write() with a plain dump(2) would break these checks.
    EXPECT_TRUE(bytes.startsWith("{\n  \"datetime\" : \"2024-03-05T14:07:09\",\n")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("\"rawResult\" : \"see https:\\/\\/example.org\\/a\"")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("Grüße")) << "non-ASCII text is written as UTF-8";
    EXPECT_TRUE(bytes.contains("\"speakers\" : []"));
    EXPECT_TRUE(bytes.contains("    {\n      \"text\" : \"Hello\",\n"));

    // An escaped slash is ordinary JSON, so the parser turns it back and the web address in
    // rawResult compares equal.
    const RecordingMetadata read = RecordingMetadata::fromJson(nlohmann::json::parse(bytes.toStdString()));
    EXPECT_EQ(read.rawResult, metadata.rawResult);
    EXPECT_EQ(read.result, metadata.result);
    EXPECT_EQ(read.modelKey, metadata.modelKey);
    ASSERT_EQ(read.segments.size(), 2u);
    // The missing confidence comes back as 0, while the missing speaker stays without a value. The
    // first segment therefore no longer equals the one written, and only the second is compared
    // whole.
    EXPECT_EQ(read.segments[0].confidence, 0.0f) << "a read segment always has a confidence";
    EXPECT_EQ(read.segments[0].speaker, std::nullopt);
    EXPECT_EQ(read.segments[1], metadata.segments[1]);
    EXPECT_FALSE(read.llmResult.has_value());
}

TEST(RecordingMetadata, NumbersThatAreNotFiniteAreWrittenBounded) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("meta.json"));
    constexpr float infinity = std::numeric_limits<float>::infinity();
    constexpr float largest = std::numeric_limits<float>::max();
    RecordingMetadata metadata = sampleRecord();
    // JSON has no notation for infinity or NaN, so each of them needs a finite replacement before
    // it is written.
    metadata.segments[0] =
        RecordingSegment{QStringLiteral("a"), infinity, -infinity, std::nullopt, std::nullopt};
    metadata.segments[1].confidence = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(metadata.write(path).ok()) << "the metadata is always written";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const RecordingMetadata read =
        RecordingMetadata::fromJson(nlohmann::json::parse(file.readAll().toStdString()));
    ASSERT_EQ(read.segments.size(), 2u);
    // Infinity becomes the largest float of the same sign. NaN has no nearest bound and becomes 0.
    EXPECT_EQ(read.segments[0].start, largest);
    EXPECT_EQ(read.segments[0].end, -largest);
    EXPECT_EQ(read.segments[1].confidence, 0.0f);
    EXPECT_EQ(read.segments[1].text, QStringLiteral("world"));
    // write() does not create the parent folder. It reports the failure through its result.
    EXPECT_FALSE(sampleRecord().write(folder.filePath(QStringLiteral("missing/meta.json"))).ok());
}

TEST(RecordingMetadata, LenientReaderTable) {
    struct Case {
        const char* json;
        std::function<void(const RecordingMetadata&)> check;
    };
    // Numbers are cut toward zero, so 1500.9 gives 1500 and -2.7 gives -2, not -3. For a number,
    // true counts as 1, but text is not converted and 1e300, too large for the integer, gives 0.
    // Flags are stricter: only a JSON true sets them, not 1 or "true". A datetime that is a number
    // or a boolean is kept as its text.
    const Case cases[] = {
        {R"({"duration": 1500.9})", [](const auto& m) { EXPECT_EQ(m.duration, 1500); }},
        {R"({"duration": -2.7})", [](const auto& m) { EXPECT_EQ(m.duration, -2); }},
        {R"({"duration": "1500"})", [](const auto& m) { EXPECT_EQ(m.duration, 0); }},
        {R"({"duration": true})", [](const auto& m) { EXPECT_EQ(m.duration, 1); }},
        {R"({"processingTime": 1e300})", [](const auto& m) { EXPECT_EQ(m.processingTime, 0); }},
        {R"({"literalPunctuationEnabled": 1})",
         [](const auto& m) { EXPECT_FALSE(m.literalPunctuationEnabled); }},
        {R"({"literalPunctuationEnabled": "true"})",
         [](const auto& m) { EXPECT_FALSE(m.literalPunctuationEnabled); }},
        {R"({"translationEnabled": true})", [](const auto& m) { EXPECT_TRUE(m.translationEnabled); }},
        {R"({"datetime": 7})", [](const auto& m) { EXPECT_EQ(m.datetime, QStringLiteral("7")); }},
        {R"({"datetime": false})", [](const auto& m) { EXPECT_EQ(m.datetime, QStringLiteral("false")); }},
        {R"({"modelKey": 5, "modeName": null})",
         [](const auto& m) {
             // Both optionals hold a value here, the empty text. An optional without a value would
             // not compare equal to QString().
             EXPECT_EQ(m.modelKey, QString());
             EXPECT_EQ(m.modeName, QString());
         }},
        {R"({"languageModelName": 3, "llmResult": ""})",
         [](const auto& m) {
             // Unlike modelKey, this member stays without a value when its type is wrong. An empty
             // llmResult is kept as an empty text, which differs from having none.
             EXPECT_FALSE(m.languageModelName.has_value());
             EXPECT_EQ(m.llmResult, QString());
         }},
        {R"({"segments": [7, {"text": 1, "start": true, "end": "2", "speaker": 2.9}]})",
         [](const auto& m) {
             // The entry 7 is not an object but still yields a segment of defaults, so the number
             // and positions of the segments are kept.
             ASSERT_EQ(m.segments.size(), 2u);
             EXPECT_EQ(m.segments[0], (RecordingSegment{QString(), 0, 0, 0.0f, std::nullopt}));
             // As with the other numbers, true gives 1, the text "2" gives 0 and 2.9 is cut to 2.
             // The text 1 becomes empty, not "1" as it would for datetime.
             EXPECT_EQ(m.segments[1], (RecordingSegment{QString(), 1, 0, 0.0f, 2}));
         }},
        {R"({"segments": [{"start": 1e39, "end": -1e39, "confidence": 1e300, "speaker": 9223372036854775807},
                          {"speaker": 18446744073709551615}, {"speaker": -4}, {"speaker": 1e300}]})",
         [](const auto& m) {
             constexpr float largest = std::numeric_limits<float>::max();
             ASSERT_EQ(m.segments.size(), 4u);
             // 1e39 lies beyond the largest float, about 3.4e38, so the values are bounded instead
             // of becoming infinite.
             EXPECT_EQ(m.segments[0],
                       (RecordingSegment{QString(), largest, -largest, largest, maximumSpeakerNumber}));
             // This number is 2^64 - 1. Cast to a signed type it would turn into -1 and end up as
             // speaker 0 like the -4 below, so it has to be bounded as unsigned.
             EXPECT_EQ(m.segments[1].speaker, maximumSpeakerNumber);
             EXPECT_EQ(m.segments[2].speaker, 0);
             EXPECT_EQ(m.segments[3].speaker, maximumSpeakerNumber);
         }},
        {R"({"segments": {"text": "x"}, "speakers": [{"name": "Ann"}, {"name": 4}]})",
         [](const auto& m) {
             // An object is not taken for a list of one, so there are no segments. A speaker whose
             // name has the wrong type stays in the list with an empty name.
             EXPECT_TRUE(m.segments.empty());
             ASSERT_EQ(m.speakers.size(), 2u);
             EXPECT_EQ(m.speakers[0].name, QStringLiteral("Ann"));
             EXPECT_EQ(m.speakers[1].name, QString());
         }},
        {R"([1, 2])",
         [](const auto& m) {
             // A root that is not an object reads as one with no members. modelKey and modeName
             // still hold an empty text.
             EXPECT_EQ(m.datetime, QString());
             EXPECT_EQ(m.modelKey, QString());
             EXPECT_EQ(m.modeName, QString());
             EXPECT_TRUE(m.segments.empty());
         }},
        {R"(not json)", [](const auto& m) { EXPECT_EQ(m.appVersion, QStringLiteral(PARLAVINETTO_VERSION)); }},
    };
    for (const Case& c : cases) {
        // The trace names the JSON that failed. An ASSERT inside a check leaves only that lambda,
        // so the remaining cases still run.
        SCOPED_TRACE(c.json);
        c.check(parse(c.json));
    }
}

} // namespace
