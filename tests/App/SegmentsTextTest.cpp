/*
 * Checks the text formatSegmentsText builds from recording segments, either joined by spaces or
 * split into blocks under speaker headings, with one table of inputs and exact expected strings.
 */
#include "App/SegmentsText.h"

#include <gtest/gtest.h>

TEST(SegmentsText, JoinsWithSpacesOrHeadsEachSpeakerBlock) {
    const auto segment = [](const char* text, std::optional<qint64> speaker) {
        return RecordingSegment{QString::fromUtf8(text), 0, 0, std::nullopt, speaker};
    };
    struct Case {
        const char* name;
        std::vector<RecordingSegment> segments;
        bool diarize;
        QString expected;
    };
    // Speaker 0 is headed "Me" and any other speaker n is headed n + 1, so 2 becomes "Speaker 3".
    // A heading comes only where the speaker changes: B and C, both from speaker 3, share one.
    // Every segment is preceded by a space or a heading, hence the leading space in " Lead in".
    const std::vector<Case> cases{
        {"no speakers: a space before each",
         {segment("Hello", 0), segment("world.", 1)},
         false,
         QStringLiteral(" Hello world.")},
        {"microphone then system",
         {segment("One", 0), segment("two.", 0), segment("Three.", 1)},
         true,
         QStringLiteral("\n\n**Me**\nOne two.\n\n**Speaker 2**\nThree.")},
        {"a first segment without speaker has no heading",
         {segment("Lead", std::nullopt), segment("in", std::nullopt)},
         true,
         QStringLiteral(" Lead in")},
        {"a missing speaker after the microphone counts as speaker 2",
         {segment("Mine", 0), segment("theirs", std::nullopt)},
         true,
         QStringLiteral("\n\n**Me**\nMine\n\n**Speaker 2**\ntheirs")},
        {"speakers found in the system audio",
         {segment("A", 2), segment("B", 3), segment("C", 3)},
         true,
         QStringLiteral("\n\n**Speaker 3**\nA\n\n**Speaker 4**\nB C")},
        {"nothing", {}, true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatSegmentsText(c.segments, c.diarize), c.expected);
    }
}
