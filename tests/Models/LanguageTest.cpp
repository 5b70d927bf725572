/*
 * Pins the language tables by position, code and name. The full list holds base codes plus "auto"
 * and is what getLanguage() searches, with German as the answer to an unknown code. The streaming
 * list is separate and adds regional and mixed codes, so a code valid there can still fall back to
 * German in the lookup.
 */
#include "Models/Language.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// The match is exact and case-sensitive: "EN" gives German although "en" is known. "nl-BE" and
// "de-CH" are streaming codes and are not cut down to their first part; "nl-BE" gives German, not
// Dutch.
TEST(Language, LookupByCodeFallsBackToGerman) {
    struct Case {
        const char* code;
        const char* expectedId;
        const char* expectedName;
    };
    const Case cases[] = {
        {"en", "en", "English"},   {"auto", "auto", "Automatic"}, {"haw", "haw", "Hawaiian"},
        {"jw", "jw", "Javanese"},  {"multi", "de", "German"},     {"nl-BE", "de", "German"},
        {"zh-TW", "de", "German"}, {"de-CH", "de", "German"},     {"", "de", "German"},
        {"EN", "de", "German"},    {"xx", "de", "German"},
    };
    for (const Case& c : cases) {
        const Language& found = Language::getLanguage(QString::fromLatin1(c.code));
        EXPECT_EQ(found.id, QString::fromLatin1(c.expectedId)) << c.code;
        EXPECT_EQ(found.name, QString::fromLatin1(c.expectedName)) << c.code;
    }
}

TEST(Language, StreamingListHasFlemishTwiceAndOnlyStreamingCodes) {
    const auto& streaming = Language::streamingLanguages();
    // This stops the test on a wrong size, because the lines below index up to 37.
    ASSERT_EQ(streaming.size(), 38u);
    EXPECT_EQ(streaming[0].id, QStringLiteral("en"));
    EXPECT_EQ(streaming[5].id, QStringLiteral("nl-BE"));
    EXPECT_EQ(streaming[35].id, QStringLiteral("nl-BE"));
    EXPECT_EQ(streaming[34].name, QStringLiteral("Spanish & English"));
    EXPECT_EQ(streaming[36].name, QStringLiteral("Chinese (Traditional)"));
    EXPECT_EQ(streaming[37].id, QStringLiteral("de-CH"));
    std::set<QString> codes;
    for (const Language& language : streaming) {
        codes.insert(language.id);
    }
    // There are 38 entries, and "nl-BE" stands at both 5 and 35, so 37 distinct codes means that
    // no other code repeats.
    EXPECT_EQ(codes.size(), 37u);
}

TEST(Language, FullListOrderAndDisjointRegionalCodes) {
    const auto& all = Language::allLanguages();
    ASSERT_EQ(all.size(), 100u);
    const std::pair<size_t, const char*> positions[] = {
        {0, "en"},  {1, "de"},  {10, "ko"},  {19, "ja"},   {20, "zh"},
        {32, "sk"}, {33, "ar"}, {93, "haw"}, {99, "auto"},
    };
    for (const auto& [index, code] : positions) {
        EXPECT_EQ(all[index].id, QString::fromLatin1(code)) << index;
    }
    EXPECT_EQ(all.back().name, QStringLiteral("Automatic"));
    std::set<QString> codes;
    for (const Language& language : all) {
        // insert() reports false in second when the code is already in the set, so a duplicate is
        // named in the message.
        EXPECT_TRUE(codes.insert(language.id).second) << "duplicate " << language.id.toStdString();
    }
    for (const char* regional : {"multi", "nl-BE", "zh-TW", "de-CH"}) {
        EXPECT_EQ(codes.count(QString::fromLatin1(regional)), 0u) << regional;
    }
    // Index 33 is "ar", the first language without streaming support. The languages that both
    // lists share therefore have to stay in positions 0 to 32; moving one behind "ar" fails here.
    for (size_t index = 33; index < all.size(); ++index) {
        for (const Language& streaming : Language::streamingLanguages()) {
            EXPECT_NE(streaming.id, all[index].id);
        }
    }
}

} // namespace
