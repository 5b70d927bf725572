/*
 * Table-driven checks of which stretches of a text the tagger reports as names, and under which
 * tag. Each row of the table becomes one test, whose body cuts the reported ranges out of the text
 * and compares the pairs with the row's list, so extent, tag and order all have to match.
 */
#include "Platform/HeuristicNameTagger.h"

#include <gtest/gtest.h>

namespace {

struct TagCase {
    // Becomes the suffix of the test's name, so it must be unique and free of spaces and
    // punctuation.
    const char* name;
    QString text;
    std::vector<std::pair<QString, NameTag>> expected;
};

class HeuristicNameTaggerTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(HeuristicNameTaggerTest, TagsNames) {
    const TagCase& c = GetParam();
    HeuristicNameTagger tagger;
    std::vector<std::pair<QString, NameTag>> found;
    for (const TaggedName& name : tagger.tagNames(c.text)) {
        // Cutting the text by start and length tests the range itself: in "ask Marco, Luca" a
        // range one character too long would give "Marco," and fail.
        found.emplace_back(c.text.mid(name.start, name.length), name.tag);
    }
    EXPECT_EQ(found, c.expected) << c.text.toStdString();
}

// An empty list means that nothing may be reported. A lone capitalised word opening a sentence or
// a line is no name, so "Verona is lovely" yields nothing, while "Anna Verdi wrote back" yields
// one.
INSTANTIATE_TEST_SUITE_P(
    Texts, HeuristicNameTaggerTest,
    ::testing::Values(TagCase{"JoinedPersonalName",
                              "yesterday Maria Rossi called",
                              {{"Maria Rossi", NameTag::personalName}}},
                      TagCase{"Particle",
                              "a letter by Ludwig van Beethoven today",
                              {{"Ludwig van Beethoven", NameTag::personalName}}},
                      TagCase{"Organisation",
                              "she works for Acme Widgets Inc now",
                              {{"Acme Widgets Inc", NameTag::organizationName}}},
                      TagCase{"Place", "we met in Verona last week", {{"Verona", NameTag::placeName}}},
                      TagCase{"SentenceStartAloneIsNoName", "Verona is lovely. Marco agrees.\nGiulia", {}},
                      TagCase{"SentenceStartJoinedIsAName",
                              "Anna Verdi wrote back",
                              {{"Anna Verdi", NameTag::personalName}}},
                      TagCase{"StopWordsAndCapitals", "press Send or OK to save the File", {}},
                      TagCase{"PunctuationSplitsRuns",
                              "ask Marco, Luca",
                              {{"Marco", NameTag::personalName}, {"Luca", NameTag::personalName}}},
                      TagCase{"HandlesAreNotNames", "@maria wrote to @Luca", {}}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
