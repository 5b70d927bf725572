/*
 * Checks how prompts are put together from captured text and how the answer is taken out of a
 * model's reply. The context prompt tests set switches and captured data in Sources, whose
 * callbacks assembleContextPrompt() reads, and compare the resulting text. The local prompt tests
 * then place such a prompt, its examples and the input into a model's template. One rule runs
 * through both: text that has been filled in is not searched for placeholders again, so what a
 * user says or copies cannot pull in other parts of the prompt. The last test covers replies with
 * complete, partial or absent content tags.
 */
#include "Modes/PromptAssembly.h"

#include "Modes/BuiltInPrompts.h"
#include "Modes/PromptPlaceholders.h"

#include <gtest/gtest.h>

namespace {

namespace P = PromptPlaceholder;

// Stands in for the live state that the assembly asks for. A test changes the fields between
// calls, and the counter shows whether the application was looked up at all.
struct Sources {
    Mode mode;
    bool parla = false;
    std::optional<ApplicationContext> application;
    int applicationReads = 0;

    // The callbacks capture this and read the fields when called, so later changes are seen. The
    // object must outlive the returned sources.
    ContextPromptSources wire() {
        return {[this] { return mode; }, [this] { return parla; },
                [this] {
                    ++applicationReads;
                    return application;
                }};
    }
};

// The message comes last here so that it can have a default, whereas assembleContextPrompt() takes
// it right after the prompt. The order matters because all of these arguments are strings and a
// swap would still compile.
QString contextPrompt(Sources& sources, const QString& prompt, const QString& clipboard = {},
                      const QString& selection = {}, const QString& message = QStringLiteral("the message")) {
    return assembleContextPrompt(prompt, message, clipboard, selection, sources.wire()).text();
}

TEST(ApplicationContext, DescribesWhatWasSeen) {
    EXPECT_EQ(describeApplicationContext(std::nullopt), "");
    // Parts that are empty, here the address, the focused element and the names, leave out their
    // whole phrase with its line breaks.
    EXPECT_EQ(describeApplicationContext(ApplicationContext{QStringLiteral("Notes"), {}, {}, {}}),
              "User is currently using Notes");
    // The spacing is part of the expected text: a space follows the focused element, then three
    // line breaks come before the names, which are joined by a comma and a space.
    EXPECT_EQ(
        describeApplicationContext(ApplicationContext{QStringLiteral("Browser"),
                                                      QStringLiteral("https://mail.example.com/"),
                                                      QStringLiteral("text field 'To'"),
                                                      {QStringLiteral("@ana"), QStringLiteral("Ben Ode")}}),
        "User is currently using Browser and is at URL: https://mail.example.com/\n\n"
        "Focused on this element: text field 'To' \n\n\nNames and Usernames: @ana, Ben Ode");
}

TEST(ContextPrompt, OtherModes) {
    Sources sources;
    sources.application = ApplicationContext{QStringLiteral("Notes"), {}, {}, {}};
    const QString plain = QStringLiteral("Fix this.");
    EXPECT_EQ(contextPrompt(sources, plain, QStringLiteral("copied"), QStringLiteral("selected")), plain)
        << "all switches off: unchanged";
    // With the switch off and no placeholder asking for it, the application must not be looked up.
    EXPECT_EQ(sources.applicationReads, 0);

    const QString withPlaceholders = QStringLiteral("A {{ SELECTION_CONTEXT }} B {{ CONTEXT }} C");
    EXPECT_EQ(contextPrompt(sources, withPlaceholders), withPlaceholders)
        << "switches off: placeholders stay";

    sources.mode.contextFromSelection = true;
    sources.mode.contextFromClipboard = true;
    // Once a switch is on, its placeholder is replaced even by nothing. The spaces on either side
    // remain, which gives the double spaces.
    EXPECT_EQ(contextPrompt(sources, withPlaceholders), "A  B  C") << "nothing captured: placeholders go";
    // The selection is wrapped in its tags and put where its placeholder stands. The copied text
    // goes to the end instead, and the context placeholder stays in the prompt unfilled.
    EXPECT_EQ(contextPrompt(sources, withPlaceholders, QStringLiteral("copied"), QStringLiteral("sel")),
              "A \n\nThe user has the following text selected\n\n<text_selection_context>sel"
              "</text_selection_context> B {{ CONTEXT }} C\n\n" +
                  Mode::defaultContextTemplate() + "\n\ncopied")
        << "outside the Parla mode the copied text is appended after the context template";

    // A fresh mode turns the selection and clipboard switches off again, so only the application
    // switch acts below.
    sources.mode = Mode();
    sources.mode.contextFromActiveApplication = true;
    EXPECT_EQ(contextPrompt(sources, plain), plain + "\n\nUser is currently using Notes");
    sources.application.reset();
    // The separating blank line is added even when the description is empty.
    EXPECT_EQ(contextPrompt(sources, plain), plain + "\n\n") << "no frontmost application";

    sources.mode.contextFromActiveApplication = false;
    sources.application = ApplicationContext{QStringLiteral("Notes"), {}, {}, {}};
    EXPECT_EQ(contextPrompt(sources, QStringLiteral("[{{ PV_APPLICATION_CONTEXT }}] {{ PV_USER_MESSAGE }}")),
              "[User is currently using Notes] the message")
        << "the placeholder asks for the application even with the switch off";
}

TEST(ContextPrompt, ParlaModeChoosesItsInstructions) {
    Sources sources;
    sources.parla = true;
    sources.mode.contextFromSelection = true;
    sources.mode.contextFromClipboard = true;
    const QString prompt = parlaPrompt().content;

    const QString reformat = contextPrompt(sources, prompt);
    // With neither a selection nor copied text there is nothing to modify, so the reformat
    // instructions are chosen.
    EXPECT_TRUE(reformat.endsWith(parlaReformatInstructions()));
    EXPECT_TRUE(reformat.contains("<user_message>\nthe message\n</user_message>"));
    // No opening braces may be left, which shows that each placeholder of the built-in prompt was
    // filled or emptied.
    EXPECT_FALSE(reformat.contains("{{"));

    const QString modify = contextPrompt(sources, prompt, QString(), QStringLiteral("selected words"));
    EXPECT_TRUE(modify.endsWith(parlaModifyInstructions())) << "a selection alone chooses the modify text";
    EXPECT_TRUE(modify.contains("<text_selection_context>selected words</text_selection_context>"));

    // In this mode the copied text sits between its own tags inside the prompt, and the default
    // context template is not used.
    const QString copied = contextPrompt(sources, prompt, QStringLiteral("copied words"));
    EXPECT_TRUE(copied.contains("\n\n<clipboard_context>copied words</clipboard_context>"));
    EXPECT_FALSE(copied.contains(Mode::defaultContextTemplate()));
}

TEST(ContextPrompt, CapturedTextIsNeverExpanded) {
    Sources sources;
    sources.parla = true;
    sources.mode.contextFromSelection = true;
    sources.mode.contextFromClipboard = true;
    // Each captured text carries a placeholder that means something elsewhere in the prompt.
    // Filling the placeholders one after another over the growing result would expand these too,
    // so the expected texts below keep their braces.
    sources.application = ApplicationContext{
        QStringLiteral("{{ SELECTION_CONTEXT }}"), {}, {}, {QStringLiteral("{{ PV_USER_MESSAGE }}")}};
    const QString clipboard = QStringLiteral("copied {{ PV_USER_MESSAGE }} {{ CONTEXT }}");
    const QString selection = QStringLiteral("selected {{ CONTEXT }}");
    const QString message = QStringLiteral("said {{ PV_INSTRUCTIONS }}");
    const QString result =
        assembleContextPrompt(parlaPrompt().content, message, clipboard, selection, sources.wire()).text();
    EXPECT_TRUE(result.contains("User is currently using {{ SELECTION_CONTEXT }}"));
    EXPECT_TRUE(result.contains("Names and Usernames: {{ PV_USER_MESSAGE }}"));
    EXPECT_TRUE(result.contains("<clipboard_context>" + clipboard + "</clipboard_context>"));
    EXPECT_TRUE(result.contains("<text_selection_context>" + selection + "</text_selection_context>"));
    EXPECT_TRUE(result.contains("<user_message>\n" + message + "\n</user_message>"));

    sources.parla = false;
    const QString appended = assembleContextPrompt(QStringLiteral("{{ PV_USER_MESSAGE }}"),
                                                   QStringLiteral("m"), clipboard, {}, sources.wire())
                                 .text();
    // The placeholder in the prompt becomes "m", while the same placeholder inside the copied text
    // stays as it is. The clipboard text must therefore be appended as already filled.
    EXPECT_EQ(appended, "m\n\n" + Mode::defaultContextTemplate() + "\n\n" + clipboard);
}

TEST(LocalPrompt, FillsTheModelTemplate) {
    const QString promptTemplate =
        QStringLiteral("{{ PROMPT }}{{ CONTEXT }} {{ EXAMPLES }}\n\nInput: {{ INPUT }}");
    const QString exampleTemplate =
        QStringLiteral("\n\nInput: {{ EXAMPLE_INPUT }}\nOutput: {{ EXAMPLE_OUTPUT }}");
    const std::vector<PromptExample> examples{
        PromptExample(QStringLiteral("a"), QStringLiteral("A")),
        PromptExample(QStringLiteral("b {{ INPUT }}"), QStringLiteral("B"))};

    // Without examples both the context and the examples placeholder become empty. The space
    // between them in the template remains, hence "Fix. " before the line breaks.
    EXPECT_EQ(assembleLocalPrompt(promptTemplate, exampleTemplate, PromptText(QStringLiteral("Fix.")), {},
                                  QStringLiteral("hi"), formatPromptExample)
                  .text(),
              "Fix. \n\nInput: hi");
    // Each example brings its own two leading line breaks. With the one after the heading that
    // makes three before the first example, and the two closing the block add to the template's
    // two before the input. The braces in the second example and in the input are left alone.
    EXPECT_EQ(
        assembleLocalPrompt(promptTemplate, exampleTemplate, PromptText(QStringLiteral("Fix.")), examples,
                            QStringLiteral("hi {{ EXAMPLES }}"), formatPromptExample)
            .text(),
        "Fix. \n\nExamples:\n\n\nInput: a\nOutput: A\n\nInput: b {{ INPUT }}\nOutput: B\n\n\n\nInput: hi "
        "{{ EXAMPLES }}");
    // An empty template gives an empty result, even though a prompt, examples and an input are
    // supplied.
    EXPECT_EQ(assembleLocalPrompt(QString(), exampleTemplate, PromptText(QStringLiteral("Fix.")), examples,
                                  QStringLiteral("hi"), formatPromptExample)
                  .text(),
              "")
        << "no model, no template";

    // The mode's own prompt may place the input itself; captured text inside it stays as it is.
    PromptText prompt(QStringLiteral("Rewrite {{ INPUT }}: "));
    // Text given to the constructor may hold placeholders that are still to be filled, while
    // appendFilled() marks its text as final. So the first input placeholder becomes "hi" and the
    // copied one survives.
    prompt.appendFilled(QStringLiteral("copied {{ INPUT }}"));
    EXPECT_EQ(assembleLocalPrompt(QStringLiteral("{{ PROMPT }}|{{ INPUT }}"), exampleTemplate, prompt, {},
                                  QStringLiteral("hi"), formatPromptExample)
                  .text(),
              "Rewrite hi: copied {{ INPUT }}|hi");
}

TEST(LocalPrompt, ExampleIsFilledOnce) {
    const PromptExample example(QStringLiteral("in {{ EXAMPLE_OUTPUT }}"), QStringLiteral("out"));
    // The example's input contains the output placeholder. Replacing the input first and then
    // searching the result for the output would wrongly turn it into "in out".
    EXPECT_EQ(
        formatPromptExample(example, QStringLiteral("<{{ EXAMPLE_INPUT }}|{{ EXAMPLE_OUTPUT }}>")).text(),
        "<in {{ EXAMPLE_OUTPUT }}|out>");
}

// The reply may still be arriving, so the extraction has to work on any prefix of it. Text outside
// the tags is dropped, a tag cut off at the end is not shown, and surrounding white space is
// trimmed. A closing tag that comes before the opening one does not end the content, so "junk" is
// skipped and "answer" is found.
TEST(ResponseContent, TagsAndFragments) {
    const struct {
        const char* reply;
        const char* content;
    } cases[] = {
        {"  plain answer \n", "plain answer"},
        {"<pv_response_content>The answer</pv_response_content>", "The answer"},
        {"Reasoning first.\n<pv_response_content>\nThe answer\n</pv_response_content>\nbye", "The answer"},
        {"<pv_response_content>The answer</pv_resp", "The answer"},
        {"<pv_response_content>Still stream", "Still stream"},
        {"<pv_resp", ""},
        {"<", ""},
        {"<b>bold</b>", "b>bold</b>"},
        {"a sentence that ends with </", "a sentence that ends with"},
        {"<pv_response_content></pv_response_content>", ""},
        {"</pv_response_content>junk<pv_response_content>answer</pv_response_content>", "answer"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(extractResponseContent(QString::fromUtf8(testCase.reply)),
                  QString::fromUtf8(testCase.content))
            << testCase.reply;
    }
}

} // namespace
