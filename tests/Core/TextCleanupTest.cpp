/*
 * Pins down what cleanUpText does to a text: it removes bracketed, parenthesised and starred
 * annotations, turns spoken punctuation words into marks when asked to, applies a list of
 * replacements and trims outer spaces. The tests mostly pass tables of input and expected output
 * to expectCleaned. The expected strings are exact down to the spacing, so a change in the order
 * of the rules can show up as a changed string.
 */
#include "Core/TextCleanup.h"

#include <gtest/gtest.h>

namespace {

struct CleanupCase {
    const char* text;
    const char* expected;
};

// A table that leaves out the replacements runs with an empty list and so tests the other rules
// alone. EXPECT_EQ lets the remaining rows run after one fails, which is why the message names the
// input.
void expectCleaned(bool literalPunctuation, std::initializer_list<CleanupCase> cases,
                   const QList<Replacement>& replacements = {}) {
    for (const CleanupCase& c : cases) {
        EXPECT_EQ(cleanUpText(QString::fromUtf8(c.text), literalPunctuation, replacements).toStdString(),
                  c.expected)
            << "'" << c.text << "' literal punctuation " << literalPunctuation;
    }
}

// An annotation ends at the first closing mark and can't span a line break: "[nested [inner]" goes
// and "end] tail" stays. Removal keeps the spaces on both sides, hence two between "Hello" and
// "world". An outer tab or newline survives the trimming.
TEST(TextCleanupTest, AnnotationsAreRemovedAndSpacesTrimmed) {
    expectCleaned(false, {
                             {"[MUSIC] Hello (laughs) world", "Hello  world"},
                             {"**bold** text", "bold text"},
                             {"a *starred* b", "a  b"},
                             {"[a] [b] c", "c"},
                             {"x [a] y [b] z", "x  y  z"},
                             {"[nested [inner] end] tail", "end] tail"},
                             {"[unclosed text", "[unclosed text"},
                             {"[line\nbreak] after", "[line\nbreak] after"},
                             {"(line\nbreak)", "(line\nbreak)"},
                             {"*one\ntwo*", "*one\ntwo*"},
                             {"a ) b ] c", "a ) b ] c"},
                             {"   spaced   ", "spaced"},
                             {"\tTabbed\n", "\tTabbed\n"},
                             {" inner   runs ", "inner   runs"},
                             {"[BLANK_AUDIO]", ""},
                             {"", ""},
                         });
}

TEST(TextCleanupTest, WithoutLiteralPunctuationMarksAndWordsStay) {
    expectCleaned(false, {
                             {"Hello, world.", "Hello, world."},
                             {"say comma and period", "say comma and period"},
                         });
}

// Marks already in the text are dropped and the spoken ones take their place. A spoken mark
// swallows the space before it, and a new line also swallows the one after it.
TEST(TextCleanupTest, SpokenPunctuationBecomesMarks) {
    expectCleaned(true, {
                            {"Hello comma how are you question mark", "Hello, how are you?"},
                            {"Hello, world.", "Hello world"},
                            {"first line new line second line", "first line\nsecond line"},
                            {"end period", "end."},
                            {"a semicolon b semi-colon c Semi colon d", "a; b; c; d"},
                            {"and or slash maybe", "and or/ maybe"},
                            {"wow exclamation mark", "wow!"},
                            {"really Question Mark", "really?"},
                            {"well dash no", "well- no"},
                            {"new-line Newline New line", "\n\n\n"},
                            {"one; two/ three? four!", "one two three four"},
                        });
}

// Unlike replacements, these rules need no word boundary, so the "dash" in "dashboard" becomes a
// hyphen. A capital first letter matches, all capitals don't.
TEST(TextCleanupTest, SpokenWordsMatchInsideWordsAndOnlyInTheirCases) {
    expectCleaned(true, {
                            {"dashboard", "-board"},
                            {"periodic", ".ic"},
                            {"PERIOD", "PERIOD"},
                            {"pERIOD", "pERIOD"},
                            {"Comma", ","},
                            {"COMMA", "COMMA"},
                        });
}

// The two orders aren't mirror images: "period comma" keeps both marks, "comma period" keeps just
// the comma.
TEST(TextCleanupTest, PunctuationRulesRunInTableOrder) {
    expectCleaned(true, {
                            {"period comma", ".,"},
                            {"comma period", ","},
                            {"[noise] hello (aside) comma there", "hello , there"},
                        });
}

TEST(TextCleanupTest, ReplacementsApplyInOrderAndChain) {
    // The first entry turns "teh" into "the", which the second turns into "THE"; swapped, they
    // would stop at "the". "theory" stays because only whole words match.
    const QList<Replacement> chain{{QStringLiteral("1"), QStringLiteral("teh"), QStringLiteral("the")},
                                   {QStringLiteral("2"), QStringLiteral("the"), QStringLiteral("THE")}};
    expectCleaned(false, {{"teh cat", "THE cat"}, {"Teh theory", "THE theory"}}, chain);

    const QList<Replacement> afterPunctuation{
        {QStringLiteral("1"), QStringLiteral("hello,"), QStringLiteral("Hi,")}};
    // Replacements see the text after the punctuation rules.
    expectCleaned(true, {{"hello comma world", "Hi, world"}}, afterPunctuation);
    // With a letter straight after the comma, "hello," is no longer a whole word and stays.
    expectCleaned(true, {{"hello commaworld", "hello,world"}}, afterPunctuation);

    const QList<Replacement> annotated{
        {QStringLiteral("1"), QStringLiteral("music"), QStringLiteral("song")}};
    expectCleaned(false, {{"[music] music", "song"}}, annotated);
}

TEST(TextCleanupTest, CleaningTwiceIsNotTheSameAsOnce) {
    const QList<Replacement> growing{{QStringLiteral("1"), QStringLiteral("AI"), QStringLiteral("AI model")}};
    // The replacement contains its own original, so the second pass grows it to "AI model model".
    // That pass also drops the comma, now a mark already in the text, but keeps the newline and
    // the hyphen.
    const QString once = cleanUpText(QStringLiteral("AI comma new line dash ok"), true, growing);
    EXPECT_EQ(once.toStdString(), "AI model,\n- ok");
    EXPECT_EQ(cleanUpText(once, true, growing).toStdString(), "AI model model\n- ok");
}

} // namespace
