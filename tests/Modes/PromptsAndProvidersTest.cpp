/*
 * Checks two small value types: the JSON form of a prompt example, and the ids, hosts and
 * comparison of the built-in model providers. The tests work on plain values, share no state and
 * may run in any order.
 */
#include "Models/IntelligenceProvider.h"
#include "Modes/Prompt.h"

#include <gtest/gtest.h>

namespace {

TEST(PromptExample, EachExampleGetsItsOwnIdAndEncodesAllThreeKeys) {
    const PromptExample first(QStringLiteral("hi"), QString());
    const PromptExample second(QStringLiteral("hi"), QString());
    EXPECT_NE(first.id, second.id);

    const auto json = first.toJson();
    ASSERT_EQ(json.size(), 3u);
    EXPECT_EQ(json.begin().key(), "id");
    // The id is a UUID in text form without braces: 32 digits plus 4 hyphens make 36 characters,
    // in groups of 8-4-4-4-12, which puts the hyphens at 8, 13, 18 and 23.
    const std::string id = json["id"];
    ASSERT_EQ(id.size(), 36u);
    for (size_t hyphen : {8u, 13u, 18u, 23u}) {
        EXPECT_EQ(id[hyphen], '-');
    }
    // QUuid writes lower-case digits by itself, so upper case has to be produced on purpose.
    EXPECT_EQ(QString::fromStdString(id), QString::fromStdString(id).toUpper());
    EXPECT_EQ(json["input"], "hi");
    EXPECT_EQ(json["output"], "") << "an empty output is still written";
}

TEST(IntelligenceProvider, ConstantsAndIdentity) {
    EXPECT_EQ(IntelligenceProvider::local().id, QStringLiteral("local"));
    EXPECT_TRUE(IntelligenceProvider::local().host.isEmpty());
    EXPECT_TRUE(IntelligenceProvider::ollama().host.endsWith(QStringLiteral(":11434")));
    EXPECT_EQ(IntelligenceProvider::parlavinetto().name, IntelligenceProvider::parlavinetto().id);

    // Only the id matches the built-in provider; the differing name and host must not matter to
    // the comparison.
    const IntelligenceProvider lookalike{QStringLiteral("anthropic"), QStringLiteral("Other"),
                                         QStringLiteral("x")};
    EXPECT_TRUE(lookalike.isSameProvider(IntelligenceProvider::anthropic()));
    EXPECT_FALSE(IntelligenceProvider::openai().isSameProvider(IntelligenceProvider::groq()));

    const auto& list = IntelligenceProvider::providers();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, QStringLiteral("parlavinetto"));
    EXPECT_EQ(list[1].id, QStringLiteral("openai"));
}

} // namespace
