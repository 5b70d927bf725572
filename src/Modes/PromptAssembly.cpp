/*
 * Builds the text for a language model in two stages and takes the answer out of its reply. The
 * context stage returns a PromptText, which still tells template text from filled text, and the
 * local stage sets such a text into a model's own template with the input and the examples. The
 * order of the replace calls matters, because a later call also searches the template text that an
 * earlier one brought in.
 */
#include "Modes/PromptAssembly.h"

#include "Modes/BuiltInPrompts.h"
#include "Modes/PromptPlaceholders.h"

namespace P = PromptPlaceholder;

QString describeApplicationContext(const std::optional<ApplicationContext>& application) {
    if (!application) {
        return {};
    }
    QString text = QStringLiteral("User is currently using ") + application->name;
    if (application->url) {
        text += QStringLiteral(" and is at URL: ") + *application->url;
    }
    if (application->focusedElement) {
        text += QStringLiteral("\n\nFocused on this element: ") + *application->focusedElement +
                QStringLiteral(" \n");
    }
    if (!application->namesAndUsernames.isEmpty()) {
        text += QStringLiteral("\n\nNames and Usernames: ") +
                application->namesAndUsernames.join(QStringLiteral(", "));
    }
    return text;
}

PromptText assembleContextPrompt(const QString& prompt, const QString& message, const QString& clipboardText,
                                 const QString& selectedText, const ContextPromptSources& sources) {
    PromptText result(prompt);

    if (sources.isParlaModeActive()) {
        // White space alone counts as captured, since only empty texts select the reformat
        // instructions.
        const bool nothingCaptured = clipboardText.isEmpty() && selectedText.isEmpty();
        result.replace(P::instructions,
                       nothingCaptured ? parlaReformatInstructions() : parlaModifyInstructions());
    }

    // The original prompt is asked, not the result, so text put in above can't change the choice.
    // A prompt with the placeholder gets the context there even when the mode's flag is off; the
    // flag alone appends it at the end.
    const bool promptPlacesApplication = prompt.contains(P::applicationContext);
    if (promptPlacesApplication || sources.activeMode().contextFromActiveApplication) {
        const QString application = describeApplicationContext(sources.applicationContext());
        if (promptPlacesApplication) {
            result.replace(P::applicationContext, application);
        } else {
            result.appendFilled(QStringLiteral("\n\n") + application);
        }
    }

    if (sources.activeMode().contextFromSelection) {
        result.replace(
            P::selectionContext,
            selectedText.isEmpty()
                ? QString()
                : QStringLiteral("\n\nThe user has the following text selected\n\n<text_selection_context>") +
                      selectedText + QStringLiteral("</text_selection_context>"));
    }

    // One copy of the mode serves both the flag and the template below, so the two belong to the
    // same mode even if the active one changes meanwhile.
    if (const Mode mode = sources.activeMode(); mode.contextFromClipboard) {
        if (clipboardText.isEmpty()) {
            result.replace(P::context, QString());
        } else if (sources.isParlaModeActive()) {
            // Here the clipboard goes only where the prompt has its placeholder; replace changes
            // nothing without one.
            result.replace(P::context, QStringLiteral("\n\n<clipboard_context>") + clipboardText +
                                           QStringLiteral("</clipboard_context>"));
        } else {
            result.appendFilled(QStringLiteral("\n\n"));
            // The mode's own template stays open to later replace calls, while the clipboard text
            // after it is closed to them.
            result.appendTemplate(mode.contextTemplate);
            result.appendFilled(QStringLiteral("\n\n") + clipboardText);
        }
    }

    if (prompt.contains(P::userMessage)) {
        result.replace(P::userMessage, message);
    }
    return result;
}

PromptText formatPromptExample(const PromptExample& example, const QString& exampleTemplate) {
    PromptText text(exampleTemplate);
    text.replace(P::exampleInput, example.input);
    text.replace(P::exampleOutput, example.output);
    return text;
}

PromptText assembleLocalPrompt(const QString& promptTemplate, const QString& exampleTemplate,
                               const PromptText& prompt, const std::vector<PromptExample>& examples,
                               const QString& input, const ExampleFormatter& formatExample) {
    // Without examples the block stays empty, so the placeholder disappears and no "Examples:"
    // heading is left behind.
    PromptText block;
    if (!examples.empty()) {
        block.appendFilled(QStringLiteral("\n\nExamples:\n"));
        for (const PromptExample& example : examples) {
            // The example texts are the mode's own, but they are examples, not templates.
            block.appendFilled(formatExample(example, exampleTemplate).text());
        }
        block.appendFilled(QStringLiteral("\n\n"));
    }

    PromptText result(promptTemplate);
    // This must precede the insertion of the prompt, or it would also erase the placeholder from
    // the prompt's template text.
    result.replace(P::context, QString());
    // The prompt keeps its division into template and filled parts, so an input or examples
    // placeholder in its template parts is filled by the next two calls. Inserting it after them
    // would leave those placeholders in the output.
    result.replace(P::prompt, prompt);
    result.replace(P::input, input);
    result.replace(P::examples, block);
    return result;
}

QString extractResponseContent(const QString& text) {
    QString content = text;
    // A reply still streaming may have no closing tag yet, and then everything after the opening
    // one is taken. For "<pv_response_content>Hi</pv_re" that gives "Hi</pv_re", and the last loop
    // chops the 7 characters of the partial tag to leave "Hi".
    if (const qsizetype open = text.indexOf(P::responseContentOpenTag); open >= 0) {
        const qsizetype start = open + P::responseContentOpenTag.size();
        const qsizetype close = text.indexOf(P::responseContentCloseTag, start);
        content = close >= 0 ? text.mid(start, close - start) : text.mid(start);
    }
    // Longest fragment first: starting with n = 1 would remove only the "<" of "<pv_re", and the
    // rest would no longer match.
    for (qsizetype n = P::responseContentOpenTag.size() - 1; n >= 1; --n) {
        const QStringView fragment = QStringView(P::responseContentOpenTag).left(n);
        if (content.startsWith(fragment)) {
            content.remove(0, n);
        }
    }
    for (qsizetype n = P::responseContentCloseTag.size() - 1; n >= 1; --n) {
        const QStringView fragment = QStringView(P::responseContentCloseTag).left(n);
        if (content.endsWith(fragment)) {
            content.chop(n);
        }
    }
    return content.trimmed();
}
