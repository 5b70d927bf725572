/*
 * Checks how a template turns an input into the final prompt text: a fixed prefix, an optional
 * wrapped system prompt, the wrapped input and the start of the bot's turn. The first test covers
 * the presets, the second the optional parts one by one, and the last the function a template
 * hands out for later use.
 */
#include "Modes/Template.h"

#include <gtest/gtest.h>

namespace {

using Wrapper = Template::Wrapper;

TEST(TemplateTest, PresetsAssembleTheirPrompts) {
    EXPECT_EQ(Template::instTags().assemble(QStringLiteral("abc")), "[INST] abc [/INST]");
    EXPECT_EQ(Template::instructionHeadings().assemble(QStringLiteral("abc")),
              "### Instruction: abc ### Response:");
    EXPECT_EQ(Template::instTagsWithSystem(QStringLiteral("xyz")).assemble(QStringLiteral("abc")),
              "[INST] <<SYS>>\nxyz\n<</SYS>>\n\nabc [/INST]");
    for (const Template& preset : {Template::instTags(), Template::instructionHeadings(),
                                   Template::instTagsWithSystem(QStringLiteral("s"))}) {
        EXPECT_EQ(preset.stopSequence(), QStringLiteral("</s>"));
        // Every text contains the empty string, so this also fails for a preset whose bot suffix
        // is empty.
        EXPECT_FALSE(preset.assemble(QStringLiteral("abc")).contains(preset.bot().suffix));
    }
    EXPECT_EQ(Template::instTags().assemble(QString()), "[INST]  [/INST]")
        << "an empty input keeps the fixed texts";
}

TEST(TemplateTest, SystemPromptAndDroppedLastCharacter) {
    const Wrapper system{QStringLiteral("<S>"), QStringLiteral("</S>")};
    const Wrapper user{QStringLiteral("<U>"), QStringLiteral("</U>")};
    struct Case {
        Template value;
        QString expected;
    };
    // A missing system prompt drops the whole system wrapper, while an empty one keeps it as
    // <S></S>. The final true drops the last character of the bot prefix: "A:" becomes "A". With
    // an empty prefix nothing is dropped, so the input keeps its last letter. The thumbs-up with
    // its skin tone is four UTF-16 units but goes as one character, leaving "Bé".
    const std::vector<Case> cases = {
        {Template(), QStringLiteral("in")},
        {Template(QStringLiteral("P"), system, user, std::nullopt), QStringLiteral("P<U>in</U>")},
        {Template(QStringLiteral("P"), system, user, std::nullopt, std::nullopt, QString()),
         QStringLiteral("P<S></S><U>in</U>")},
        {Template(QString(), std::nullopt, user, Wrapper{QStringLiteral("A:"), QString()}, std::nullopt,
                  std::nullopt, true),
         QStringLiteral("<U>in</U>A")},
        {Template(QString(), std::nullopt, std::nullopt, Wrapper{QString(), QString()}, std::nullopt,
                  std::nullopt, true),
         QStringLiteral("in")},
        {Template(QString(), std::nullopt, std::nullopt, Wrapper{QStringLiteral("Bé👍🏽"), QString()},
                  std::nullopt, std::nullopt, true),
         QStringLiteral("inBé")},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(testCase.value.assemble(QStringLiteral("in")), testCase.expected)
            << testCase.expected.toStdString();
    }
}

TEST(TemplateTest, PreprocessKeepsItsOwnCopy) {
    Template value(QStringLiteral("A "));
    const auto preprocess = value.preprocess();
    // The function was taken before this assignment; if it referred to the template instead of
    // holding a copy, the result would be "B x".
    value = Template(QStringLiteral("B "));
    EXPECT_EQ(preprocess(QStringLiteral("x")), "A x");
}

} // namespace
