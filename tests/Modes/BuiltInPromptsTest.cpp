/*
 * Checks the built-in prompts, the mode templates that reuse their texts and examples, the JSON
 * form of a mode configuration and the raw texts of prompt ids. The tests work on fixed data, need
 * no set-up and share no state of their own, so their order does not matter. Examples are matched
 * between a prompt and a mode by id, which works because repeated calls hand out the same ids.
 */
#include "Modes/BuiltInPrompts.h"

#include "Modes/ModeTemplates.h"
#include "Modes/PromptID.h"
#include "Modes/PromptPlaceholders.h"

#include <gtest/gtest.h>

namespace {

namespace P = PromptPlaceholder;

TEST(BuiltInPrompts, ParlaFrameHoldsEachPlaceholderOnceInOrder) {
    const QString text = parlaPrompt().content;
    // Starts below 0 so that a placeholder at the very start of the text would pass. A missing one
    // is found at -1 and fails the comparison too.
    qsizetype previous = -1;
    for (const QString& placeholder :
         {P::applicationContext, P::selectionContext, P::context, P::userMessage, P::instructions}) {
        EXPECT_EQ(text.count(placeholder), 1) << placeholder.toStdString();
        const qsizetype at = text.indexOf(placeholder);
        EXPECT_GT(at, previous) << placeholder.toStdString();
        previous = at;
    }
    EXPECT_TRUE(text.endsWith(P::instructions));
    EXPECT_EQ(parlaPrompt().id, "pv-parla-v1");
    EXPECT_TRUE(parlaPrompt().examples.empty());
}

TEST(BuiltInPrompts, InstructionsAndExamples) {
    EXPECT_EQ(parlaReformatInstructions().count(P::responseContentOpenTag), 2);
    EXPECT_EQ(parlaModifyInstructions().count(P::responseContentOpenTag), 1);
    EXPECT_FALSE(parlaModifyInstructions().endsWith(u'.'));
    // The literal spans the end of item 3 and the start of item 4, so it fails if the two are
    // reordered or parted by more than one line feed.
    EXPECT_TRUE(parlaReformatInstructions().contains("3. Adjust the <user_message> to fit the context of the "
                                                     "application.\n4. Correct"));

    EXPECT_EQ(generalPrompt().examples.size(), 3u);
    EXPECT_EQ(emailPrompt().examples.size(), 5u);
    EXPECT_EQ(notePrompt().examples.size(), 2u);
    EXPECT_EQ(workPrompt().examples.size(), 2u);
    EXPECT_EQ(markdownPrompt().examples.size(), 2u);
    EXPECT_TRUE(emailPrompt().content.contains(QString::fromUtf8("\u201cThanks,\u201d")));
    EXPECT_TRUE(workPrompt().examples[1].output.endsWith(QString::fromUtf8("\U0001F62C.")));
    EXPECT_EQ(generalPrompt().examples[0].id, generalPrompt().examples[0].id) << "built once";

    QStringList ids;
    for (const Prompt& prompt : builtInPrompts()) {
        ids.append(prompt.id);
    }
    EXPECT_EQ(ids.join(','), "general,email,markdown,work,note,custom");
}

TEST(ModeTemplates, SixTemplateModes) {
    const auto& configurations = modeConfigurations();
    ASSERT_EQ(configurations.size(), 6u);
    QStringList keys;
    for (const ModeConfiguration& configuration : configurations) {
        const Mode mode = templateMode(configuration);
        keys.append(mode.key);
        EXPECT_EQ(mode.voiceModelID, "small");
        EXPECT_EQ(mode.language, "en");
        EXPECT_FALSE(mode.languageModelEnabled);
        EXPECT_FALSE(mode.diarize);
        EXPECT_EQ(mode.realtimeOutput, mode.key == "meeting");
        EXPECT_EQ(mode.useSystemAudio, mode.key == "meeting");
        EXPECT_EQ(mode.promptExamples.empty(), mode.key == "meeting" || mode.key == "custom");
        EXPECT_EQ(mode.description, configuration.description);
    }
    EXPECT_EQ(keys.join(','), "messages,email,note,meeting,document,custom");
    EXPECT_EQ(configurations[0].prompt, generalPrompt().content);
    // Index 4 is the document mode, which takes its examples from the markdown prompt although the
    // two have different keys.
    EXPECT_EQ(configurations[4].promptExamples[1].id, markdownPrompt().examples[1].id);
    // The key is derived from the name: lower case, with a hyphen for the space.
    EXPECT_EQ(templateMode(ModeConfiguration{QStringLiteral("Two Words"), {}, {}, {}, {}}).key, "two-words");
}

TEST(ModeConfiguration, JsonFormRequiresEveryKey) {
    const ModeConfiguration& meeting = modeConfigurations()[3];
    const auto json = meeting.toJson();
    EXPECT_EQ(json.size(), 8u);
    const auto back = ModeConfiguration::fromJson(json);
    ASSERT_TRUE(back);
    // Comparing JSON with JSON shows a field lost on the way back without naming the fields one by
    // one.
    EXPECT_EQ(back->toJson(), json);
    auto missing = json;
    missing.erase("icon");
    EXPECT_FALSE(ModeConfiguration::fromJson(missing));
    auto mistyped = json;
    // A JSON number does not stand in for a boolean: 1 is refused, not read as true.
    mistyped["diarize"] = 1;
    EXPECT_FALSE(ModeConfiguration::fromJson(mistyped));
}

TEST(PromptID, ExactRawTexts) {
    for (const char* raw : {"message", "document", "email", "note", "custom"}) {
        const auto id = promptIDFromRawValue(QString::fromLatin1(raw));
        ASSERT_TRUE(id) << raw;
        EXPECT_EQ(rawValue(*id), raw);
    }
    EXPECT_FALSE(promptIDFromRawValue(QStringLiteral("Email")));
    EXPECT_FALSE(promptIDFromRawValue(QStringLiteral("meeting")));
    // The id hashes as its raw text does, not as its enumerator's number.
    EXPECT_EQ(std::hash<PromptID>()(PromptID::note), qHash(QStringLiteral("note")));
}

} // namespace
