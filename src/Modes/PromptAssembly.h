#pragma once

// Turning a mode's prompt, the transcript and the captured context into what a language model
// receives, and taking the answer out of a reply. The mode manager wires these to the active
// mode, the model catalogue and the accessibility manager; here they depend on nothing but
// their arguments. Each placeholder is filled once (see PromptText): captured text is never
// expanded as a placeholder.

#include "Modes/Mode.h"
#include "Modes/PromptExample.h"
#include "Modes/PromptText.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// What was seen of the frontmost application.
struct ApplicationContext {
    QString name;
    std::optional<QString> url;            // a browser's current address
    std::optional<QString> focusedElement; // the focused text element, described on one line
    QStringList namesAndUsernames;
};

// "User is currently using <name>[ and is at URL: <url>][\n\nFocused on this element: <d> \n]
// [\n\nNames and Usernames: a, b]"; the empty text when there is no frontmost application.
QString describeApplicationContext(const std::optional<ApplicationContext>& application);

// Where the context prompt reads what it needs; each is asked at the step that needs it.
struct ContextPromptSources {
    std::function<Mode()> activeMode;
    std::function<bool()> isParlaModeActive;
    // Gathers the frontmost application's context (only called when the prompt asks for it).
    std::function<std::optional<ApplicationContext>()> applicationContext;
};

PromptText assembleContextPrompt(const QString& prompt, const QString& message, const QString& clipboardText,
                                 const QString& selectedText, const ContextPromptSources& sources);

using ExampleFormatter = std::function<PromptText(const PromptExample&, const QString& exampleTemplate)>;

// Fills an example template: "{{ EXAMPLE_INPUT }}" with the input, "{{ EXAMPLE_OUTPUT }}" with the
// output.
PromptText formatPromptExample(const PromptExample& example, const QString& exampleTemplate);

// The whole input of a local model: the model's template with the prompt, the input and the
// examples block in place. A "{{ CONTEXT }}" of the template itself is dropped, since the context
// is already part of the prompt by then. An empty template gives the empty text.
PromptText assembleLocalPrompt(const QString& promptTemplate, const QString& exampleTemplate,
                               const PromptText& prompt, const std::vector<PromptExample>& examples,
                               const QString& input, const ExampleFormatter& formatExample);

// The answer inside <pv_response_content> tags (or the whole reply without them), with any
// fragment of a tag at its start or end removed, so that a reply still streaming shows none,
// and white space trimmed.
QString extractResponseContent(const QString& text);
