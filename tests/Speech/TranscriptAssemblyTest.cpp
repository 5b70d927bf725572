/*
 * Checks how recognised pieces with times in hundredths of a second become a Transcript, a full
 * text plus segments timed in seconds. One route takes whole segments, the other joins tokens into
 * words. Both return a plain value that is compared with a literal one.
 */
#include "Speech/TranscriptAssembly.h"

#include <gtest/gtest.h>

namespace {

// Confidence and speaker stay value-initialised, so a comparison also fails if assembly fills them
// in.
RecordingSegment segment(const char* text, float start, float end) {
    return {text, start, end, {}, {}};
}

} // namespace

TEST(TranscriptAssembly, SegmentsAreTrimmedOfSpacesWhileTheTextKeepsThem) {
    const Transcript transcript = assembleSegments({{" Hello there ", 153, 420}, {"\tnext\n ", 420, 500}});
    EXPECT_EQ(transcript.text, QStringLiteral(" Hello there \tnext\n "));
    ASSERT_EQ(transcript.segments.size(), 2u);
    EXPECT_EQ(transcript.segments[0], segment("Hello there", 1.53f, 4.2f));
    // Only spaces are trimmed: the tab and the line break stay, the space after them goes.
    EXPECT_EQ(transcript.segments[1], segment("\tnext\n", 4.2f, 5.0f));
    EXPECT_EQ(assembleSegments({}), Transcript{});
}

TEST(TranscriptAssembly, WordsAreJoinedFromTokens) {
    struct Case {
        const char* name;
        std::vector<std::vector<WhisperTokenPiece>> tokens;
        const char* text;
        std::vector<RecordingSegment> words;
    };
    // A piece with a leading space starts a new word, any other extends the current one, even
    // across segments: " Hel" (0 to 10) and "lo" (15 to 25) give " Hello" from 0.0 to 0.25 s.
    const std::vector<Case> cases = {
        {"pieces form words",
         {{{" Hel", 10, 20}, {"lo", 20, 30}, {" world", 40, 60}}},
         " Hello world",
         {segment(" Hello", 0.1f, 0.3f), segment(" world", 0.4f, 0.6f)}},
        {"first piece without a space",
         {{{"Hi", 0, 10}, {" you", 10, 20}}},
         "Hi you",
         {segment("Hi", 0.0f, 0.1f), segment(" you", 0.1f, 0.2f)}},
        {"a word runs across segments",
         {{{" Hel", 0, 10}}, {{"lo", 15, 25}, {" there", 30, 40}}},
         " Hello there",
         {segment(" Hello", 0.0f, 0.25f), segment(" there", 0.3f, 0.4f)}},
        {"special tokens add nothing",
         {{{"[_BEG_]", 0, 0, true}, {" a", 5, 10}, {"[_EOT_]", 90, 99, true}}},
         " a",
         {segment(" a", 0.05f, 0.1f)}},
        {"an empty piece moves the end only",
         {{{" a", 5, 10}, {"", 10, 70}}},
         " a",
         {segment(" a", 0.05f, 0.7f)}},
        {"no tokens", {}, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Transcript transcript = assembleWords(c.tokens);
        EXPECT_EQ(transcript.text, QString::fromUtf8(c.text));
        EXPECT_EQ(transcript.segments, c.words);
    }
}

TEST(TranscriptAssembly, ACharacterSplitOverTwoTokensStaysWhole) {
    // "é" is two bytes in UTF-8; whisper.cpp may hand them out as two tokens.
    const Transcript transcript = assembleWords({{{" caf", 0, 10}, {"\xC3", 10, 20}, {"\xA9", 20, 30}}});
    // Bytes have to be joined before they are decoded; C3 or A9 alone is not valid UTF-8.
    EXPECT_EQ(transcript.text, QStringLiteral(" café"));
}
