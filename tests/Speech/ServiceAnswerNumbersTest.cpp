// Numbers in the speech services' answers beyond what a segment can hold: times and confidences
// beyond the range of a float, speaker numbers at the ends of the 64-bit range. They are bounded
// where the answers are decoded, so adding a session's speaker offset cannot overflow and the
// recording's metadata can always be written with the segments.

#include "History/RecordingMetadata.h"
#include "Speech/DeepgramResponse.h"
#include "Speech/OpenAITranscription.h"
#include "Speech/SegmentNumbers.h"
#include "Speech/StreamingResult.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

namespace {

// About 3.4e38: the 1e39 used below fits a double but has no finite value as a float.
constexpr float largest = std::numeric_limits<float>::max();

// Writes the segments as part of a recording's metadata. JSON has no number for infinity or
// not-a-number, so an unbounded value must not get this far.
void expectWritable(const std::vector<RecordingSegment>& segments) {
    QTemporaryDir folder;
    RecordingMetadata metadata;
    metadata.segments = segments;
    const auto written = metadata.write(folder.filePath(QStringLiteral("meta.json")));
    EXPECT_TRUE(written.ok()) << (written.ok() ? std::string() : written.error().toStdString());
}

TEST(ServiceAnswerNumbers, TimesAndConfidencesBeyondAFloatAreClamped) {
    // Clamping keeps the sign and treats each field alone: start 1e39 becomes the largest float
    // and end -1e39 its negative, with no check that start comes before end. The second word shows
    // that ordinary numbers pass unchanged and a missing confidence stays empty.
    const QByteArray prerecorded = R"({"results":{"channels":[{"alternatives":[{"transcript":"a b","words":[
        {"word":"a","start":1e39,"end":-1e39,"confidence":1e300,"punctuated_word":"A"},
        {"word":"b","start":2.5,"end":3,"punctuated_word":"b."}]}]}]}})";
    const auto decoded = decodeDeepgramResponse(prerecorded);
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    const Transcript fromPrerecorded = transcriptOf(decoded.value());
    ASSERT_EQ(fromPrerecorded.segments.size(), 2u);
    EXPECT_EQ(fromPrerecorded.segments[0],
              (RecordingSegment{QStringLiteral("A"), largest, -largest, largest, {}}));
    EXPECT_EQ(fromPrerecorded.segments[1], (RecordingSegment{QStringLiteral("b."), 2.5f, 3.0f, {}, {}}));
    expectWritable(fromPrerecorded.segments);

    const Transcript fromUpload =
        decodeTranscriptionAnswer(R"({"text":"a","segments":[{"text":"a","start":-1e39,"end":1e39}]})");
    ASSERT_EQ(fromUpload.segments.size(), 1u);
    EXPECT_EQ(fromUpload.segments[0].start, -largest);
    EXPECT_EQ(fromUpload.segments[0].end, largest);
    expectWritable(fromUpload.segments);

    // This word names no speaker, yet the streamed segment gets 0, the offset passed in, whereas
    // the prerecorded path above leaves the speaker empty.
    const auto streamed = decodeStreamingResult(
        R"({"channel":{"alternatives":[{"transcript":"a","words":[
            {"punctuated_word":"A","start":1e39,"end":1e39,"confidence":-1e39}]}]}})",
        0);
    ASSERT_TRUE(streamed);
    EXPECT_EQ(streamed->segments.front(),
              (RecordingSegment{QStringLiteral("A"), largest, largest, -largest, 0}));
    expectWritable(streamed->segments);
}

TEST(ServiceAnswerNumbers, SpeakerNumbersAreBoundedBeforeTheOffsetIsAdded) {
    struct Case {
        const char* speaker;
        qint64 offset;
        qint64 expected;
    };
    // The speaker is first brought into the range 0 to maximumSpeakerNumber, and only then is the
    // offset added: -3 becomes 0, and the largest 64-bit value gives the maximum plus 1 instead of
    // overflowing. Fractions are cut, 2.9 to 2 and then 3 with the offset, and the text "7" counts
    // as 0.
    const Case cases[] = {
        {"9223372036854775807", 1, maximumSpeakerNumber + 1},
        {"18446744073709551615", 1, maximumSpeakerNumber + 1},
        {"-9223372036854775808", 1, 1},
        {"-3", 0, 0},
        {"1e300", 1, maximumSpeakerNumber + 1},
        {"-1e300", 0, 0},
        {"2.9", 1, 3},
        {"\"7\"", 1, 1},
        {"2", 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speaker);
        // The speaker is inserted as it stands, so it reaches the parser as a raw JSON number;
        // only the "7" case brings its own quotes.
        const QByteArray message = QByteArray(R"({"channel":{"alternatives":[{"transcript":"a","words":[)") +
                                   R"({"punctuated_word":"A","start":0,"end":1,"speaker":)" + c.speaker +
                                   "}]}]}}";
        const auto result = decodeStreamingResult(message, c.offset);
        ASSERT_TRUE(result);
        ASSERT_EQ(result->segments.size(), 1u);
        EXPECT_EQ(result->segments.front().speaker, c.expected);
    }
}

} // namespace
