/*
 * Covers a set of independent text helpers: whole-word replacement, random strings, prefix and
 * punctuation removal, and reading a yes or no from text. Most of the tables are for
 * replaceWholeWord, which has to treat the searched text and the inserted text as plain characters
 * while still respecting word edges in many scripts. Those tables go through expectReplacements,
 * which builds one Replacement per row; the other helpers are called directly.
 */
#include "Core/TextUtilities.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

struct WholeWordCase {
    const char* text;
    const char* original;
    const char* with;
    const char* expected;
};

// The first field of the Replacement is the same in each row because the outcome is expected to
// depend on the original and its substitute alone. The message prints all three inputs, since a
// row has no name of its own.
void expectReplacements(std::initializer_list<WholeWordCase> cases) {
    for (const WholeWordCase& c : cases) {
        const Replacement replacement{QStringLiteral("id"), QString::fromUtf8(c.original),
                                      QString::fromUtf8(c.with)};
        EXPECT_EQ(replaceWholeWord(QString::fromUtf8(c.text), replacement).toStdString(), c.expected)
            << "text '" << c.text << "' original '" << c.original << "' with '" << c.with << "'";
    }
}

// Letters, digits and the underscore count as parts of a word, so "gpt4" and "gpt_x" stay, while a
// comma, a full stop or a space ends the word.
TEST(ReplaceWholeWordTest, MatchesWholeWordsInAnyCase) {
    expectReplacements({
        {"use gpt now", "gpt", "GPT", "use GPT now"},
        {"Use Gpt", "gpt", "GPT", "Use GPT"},
        {"gpts and gpt_x and xgpt", "gpt", "GPT", "gpts and gpt_x and xgpt"},
        {"gpt,gpt.GPT", "gpt", "X", "X,X.X"},
        {"gpt4 gpt 4", "gpt", "X", "gpt4 X 4"},
        {"new york and NEW YORK", "new york", "NYC", "NYC and NYC"},
        {"no match here", "absent", "X", "no match here"},
        {"", "gpt", "X", ""},
    });
}

// Each original holds characters with a meaning in regular expressions, followed in the text by a
// string that would match if they kept it: unescaped, "c.a" would also hit "cba". The row with \Q
// and \E guards against quoting that the original itself could end early.
TEST(ReplaceWholeWordTest, PatternCharactersInTheOriginalMatchLiterally) {
    expectReplacements({
        {"c.a cba", "c.a", "X", "X cba"},
        {"a+b aab ab", "a+b", "X", "X aab ab"},
        {"a|b a b", "a|b", "X", "X a b"},
        {"x(y)z xyz", "x(y)z", "X", "X xyz"},
        {"a*b aaab", "a*b", "X", "X aaab"},
        {"a?b ab b", "a?b", "X", "X ab b"},
        {"a[b]c abc", "a[b]c", "X", "X abc"},
        {"a{2}b aab", "a{2}b", "X", "X aab"},
        {"a^b$c abc", "a^b$c", "X", "X abc"},
        {"a\\db a5b", "a\\db", "X", "X a5b"},
        {"a\\Qb\\Ec aQbEc", "a\\Qb\\Ec", "X", "X aQbEc"},
        {"a/b a-b a#b a&b a~b", "a/b", "X", "X a-b a#b a&b a~b"},
        {"a-b a#b", "a-b", "X", "X a#b"},
        {"a#b a&b", "a#b", "X", "X a&b"},
        {"1.5 155", "1.5", "one and a half", "one and a half 155"},
    });
}

// A plain \b would fail here, because there is no word boundary between "+" and a space. The rule
// is instead that no word character may touch the match on either side: "U.S." matches before a
// space but not in "U.S.A.", and "€" not after the 0 of "50€".
TEST(ReplaceWholeWordTest, SymbolsAtTheEdgesNeedOnlyANonWordNeighbour) {
    expectReplacements({
        {"I write C++ code", "C++", "cpp", "I write cpp code"},
        {"C++", "C++", "cpp", "cpp"},
        {"C++, c++.", "C++", "cpp", "cpp, cpp."},
        {"C++x and xC++", "C++", "cpp", "C++x and xC++"},
        {"send an e-mail, E-MAIL me", "e-mail", "email", "send an email, email me"},
        {"e-mails", "e-mail", "email", "e-mails"},
        {"use .NET or ASP.NET", ".NET", "dotnet", "use dotnet or ASP.NET"},
        {".net.", ".NET", "dotnet", "dotnet."},
        {"the U.S. army, U.S.A.", "U.S.", "US", "the US army, U.S.A."},
        {"Dr. Who", "Dr.", "Doctor", "Doctor Who"},
        {"ask Dr.", "Dr.", "Doctor", "ask Doctor"},
        {"Dr.Who", "Dr.", "Doctor ", "Dr.Who"},
        {"(hi) x(hi)y", "(hi)", "-", "- x(hi)y"},
        {"#tag #tags", "#tag", "X", "X #tags"},
        {"50 € or 50€", "€", "EUR", "50 EUR or 50€"},
        {"new  york, new york", "new  york", "NYC", "NYC, new york"},
    });
}

// Word characters and case are judged by Unicode. An ASCII-only rule would see "é" as a boundary
// and find "caf" inside "café".
TEST(ReplaceWholeWordTest, WordsBeyondASCII) {
    expectReplacements({
        {"Café au lait, CAFÉ", "café", "coffee", "coffee au lait, coffee"},
        {"café", "caf", "X", "café"},
        {"naïve naïveté", "naïve", "naive", "naive naïveté"},
        {"Über über überall", "über", "over", "over over überall"},
        {"Москва и москва", "москва", "Moscow", "Moscow и Moscow"},
        {"日本 日本語", "日本", "Japan", "Japan 日本語"},
        {"Straße strasse", "STRASSE", "X", "X X"}, // full case folding: ß matches ss
        {"Über-Straße ÉCOLE école", "école", "school", "Über-Straße school school"},
    });
}

// Substitutes that look like group references or escapes must arrive unchanged. If "$0" were
// expanded, the second row would give "wow!" in place of "$0!".
TEST(ReplaceWholeWordTest, WithIsInsertedExactlyAsTyped) {
    expectReplacements({
        {"the quick fox", "quick", "$1 off \\1", "the $1 off \\1 fox"},
        {"wow and wow", "wow", "$0!", "$0! and $0!"},
        {"price", "price", "$&", "$&"},
        {"price", "price", "${1}", "${1}"},
        {"price", "price", "\\$0", "\\$0"},
        {"price", "price", "back\\\\slash", "back\\\\slash"},
        {"price", "price", "end\\", "end\\"},
    });
}

// An empty original matches the boundaries themselves: "ab cd" has four, so four bars appear. Text
// without word characters has none and stays as it is.
TEST(ReplaceWholeWordTest, EmptyOriginalInsertsAtEveryWordBoundary) {
    expectReplacements({
        {"ab cd", "", "|", "|ab| |cd|"},
        {"", "", "|", ""},
        {"  ", "", "|", "  "},
    });
}

TEST(TextUtilitiesTest, RandomStringHoldsCapitalLettersOnly) {
    EXPECT_EQ(randomString(0), QString());
    const QString key = randomString(4);
    ASSERT_EQ(key.size(), 4);
    QSet<QChar> seen;
    // At 2,600 draws each letter is expected about 100 times if the draws are even, so a missing
    // letter points to a wrong range and not to bad luck.
    const QString many = randomString(2600);
    for (const QChar c : key + many) {
        EXPECT_TRUE(c >= u'A' && c <= u'Z') << int(c.unicode());
        seen.insert(c);
    }
    EXPECT_EQ(seen.size(), 26) << "2,600 draws reach every letter";
}

// Only one copy of the prefix goes, and case must match. A prefix that is longer than the text or
// empty leaves the text alone.
TEST(TextUtilitiesTest, DeletingPrefixRemovesItOnce) {
    EXPECT_EQ(deletingPrefix(QStringLiteral("file:///tmp"), QStringLiteral("file://")),
              QStringLiteral("/tmp"));
    EXPECT_EQ(deletingPrefix(QStringLiteral("aaab"), QStringLiteral("a")), QStringLiteral("aab"));
    EXPECT_EQ(deletingPrefix(QStringLiteral("Abc"), QStringLiteral("a")), QStringLiteral("Abc"));
    EXPECT_EQ(deletingPrefix(QStringLiteral("ab"), QStringLiteral("abc")), QStringLiteral("ab"));
    EXPECT_EQ(deletingPrefix(QStringLiteral("ab"), QString()), QStringLiteral("ab"));
}

// Punctuation here includes the percent sign and the underscore, so "a_b" closes up to "ab".
// Spaces are kept, which leaves two where the dash stood.
TEST(TextUtilitiesTest, RemovingPunctuationKeepsSymbolsAndSpaces) {
    EXPECT_EQ(removingPunctuation(QStringLiteral("Hello, world! (ok?) \"quote\" — done… ¿sí? 50% a_b")),
              QStringLiteral("Hello world ok quote  done sí 50 ab"));
    EXPECT_EQ(removingPunctuation(QStringLiteral("1+1=2 $5 <x> ~")), QStringLiteral("1+1=2 $5 <x> ~"))
        << "math and currency symbols are not punctuation";
    // Each four-byte sequence becomes two QChars, so a check of single QChars could not classify
    // it. The literal is split before "b" because b is a hex digit and would be read as part of
    // the escape.
    EXPECT_EQ(removingPunctuation(QString::fromUtf8("a\xF0\x91\x81\x87"
                                                    "b\xF0\x9F\x98\x80")),
              QString::fromUtf8("ab\xF0\x9F\x98\x80"))
        << "a punctuation mark outside the basic plane goes, an emoji stays";
}

// Leading spaces, a sign and zeros are skipped before the deciding character is read: "  +007" is
// decided by its 7, while "000" has nothing left and is false. "x1" is false because the search
// stops at the x.
TEST(TextUtilitiesTest, BoolValueReadsTheFirstSignificantCharacter) {
    const std::pair<const char*, bool> cases[] = {
        {"YES", true}, {"yes", true}, {"true", true},   {"T", true},  {"1", true},    {"  +007", true},
        {"-1", true},  {"no", false}, {"false", false}, {"0", false}, {"000", false}, {"", false},
        {"  ", false}, {"x1", false}, {"Nope", false},  {"2", true},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(boolValue(QString::fromLatin1(text)), expected) << text;
    }
}

} // namespace
