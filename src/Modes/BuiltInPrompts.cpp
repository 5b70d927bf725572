/*
 * Supplies the fixed texts that tell a language model how to rewrite a user's message. Each
 * function keeps its result in a function-local static, built by the first call and handed out by
 * const reference. A prompt has five parts: an identifier, a display name, the instruction text, a
 * short description and a list of input/output pairs that show the wanted result. builtInPrompts
 * gathers five of the prompts and adds a blank custom one, while parlaPrompt stays outside that
 * list. The Parla frame holds markers instead of finished text, and its last marker stands for one
 * of the two instruction texts at the end. No call order is needed, because builtInPrompts itself
 * calls the functions it depends on.
 */
#include "Modes/BuiltInPrompts.h"

#include "Modes/PromptPlaceholders.h"

namespace {

// Decodes at run time because QStringLiteral accepts only a literal, not a const char* parameter.
// Decoding copies the characters, so the pointers need to be valid only during the call. The bytes
// must be UTF-8, which matters as soon as an example leaves ASCII, as the emoji in workPrompt
// does.
PromptExample example(const char* input, const char* output) {
    return PromptExample(QString::fromUtf8(input), QString::fromUtf8(output));
}

} // namespace

// The instruction text settles two odd inputs itself: an empty message comes back as given, and a
// repeated one comes back once. The examples settle another: a question is corrected and returned
// as a question, not answered, so "what color is the sky" becomes "What color is the sky?".
const Prompt& generalPrompt() {
    // The braces fill Prompt by position: identifier, display name, instruction text, description,
    // examples. The first four are all strings, so swapping two of them still compiles and shows
    // up only as wrong text at run time.
    static const Prompt prompt{
        QStringLiteral("general"),
        QStringLiteral("General"),
        QStringLiteral("You are a text reformatting function.\n\nRespond with only the reformatted user "
                       "message.\n\nFor an empty message respond with the given input.\nMessages that are "
                       "repeated, respond with just one instance of the repeat.\n\nReformat the users "
                       "message.\n\nClean up formatting, punctuation, spelling, and grammar, and split ideas "
                       "into paragraphs.\n\nReply with just the reformatted user message."),
        QStringLiteral("Fix grammar, spelling and punctuation mistakes."),
        {example("what color is the sky", "What color is the sky?"),
         example("Write python script parse URL from string.",
                 "Write a Python script to parse a URL from a string."),
         example("how do you make a spoon into a fork", "How do you make a spoon into a fork?")}};
    // The reference stays valid until static objects are destroyed at program exit, so a caller
    // can hold it without copying. Destructors of other static objects should not rely on it.
    return prompt;
}

// The instruction wants the sign-off to stop at its comma with no sender name after it, and every
// example output ends that way, with "Thanks,", "Cheers," or "Thank you,". A new example that ends
// in a name would pull against the text.
const Prompt& emailPrompt() {
    // The compiler joins adjacent literals with nothing between them, so the space that ends a
    // piece belongs to the prompt: "Include a " and "greeting" give "Include a greeting". Keep
    // those spaces when re-wrapping; only the \n escapes produce line breaks. The curly quotes
    // U+201C and U+201D take three bytes each in UTF-8 and become one QChar each after fromUtf8,
    // so the literal has to be compiled with UTF-8 as the execution character set.
    static const Prompt prompt{
        QStringLiteral("email"),
        QStringLiteral("Email"),
        QString::fromUtf8("Reformat the following text.\nStructure it for email communication.\nInclude a "
                          "greeting and a sign-off.\nAction items or requests should be highlighted.\nCheck "
                          "for correct grammar and punctuation.\nDo not change the tone.\nUse as much of the "
                          "original text as possible.\nSign off each email just \u201cThanks,\u201d or "
                          "\u201cCheers,\u201d.\nIf the name of the recipient isnt known use \u201cHey "
                          "there,\u201d for greeting."),
        QStringLiteral("Restructure the text into email format, include a greeting, sign off, and key "
                       "information."),
        {example("Curious whats going on here.", "Hey there,\n\nCurious, what is going on here?\n\nThanks,"),
         example("Hey it was so good to see you, would love to have you over to the house sometime soon",
                 "Hey,\n\nIt was so good to see you, would love to have you over to the house sometime "
                 "soon!\n\nCheers,"),
         example(
             ">> Martin it was incredible to see what bright loop has done in the past year. would love "
             "to set up a call to see if north ridge could be a good fit",
             "Hey Martin,\n\nIt was incredible to see what Brightloop has done in the past year.\n\nWould "
             "love to set up a call to see if Northridge could be a good fit.\n\nThanks,"),
         example("Daniel I am really frustrated, I need this project done ASAP it has been late since Q4 of "
                 "last year and we cannot "
                 "wait any longer. Let me know today what is blocking you and when it will ship",
                 "Daniel,\n\nI am really frustrated, I need this project done as soon as possible.\nIt has "
                 "been late since Q4 of last "
                 "year and we cannot wait any longer.\n\nLet me know today what is blocking you.\nAnd when "
                 "will it ship?\n\nThank you,"),
         example("hey we've been having some issues with the new software. it's not syncing correctly with "
                 "our database. can you look into this asap? we're falling behind schedule because of this",
                 "Hey there,\n\nWe've been experiencing issues with the new software; it's not syncing "
                 "correctly with our database.\n\nCan you look into this as soon as possible?\nWe're falling "
                 "behind schedule due to this problem.\n\nThank you,")}};
    return prompt;
}

// The layout of a note is set by the examples, since the instruction text never spells it out: a
// title line ending in a colon, then dash bullets of the form "label: details". A new example
// needs the same shape, or the model is shown two different layouts.
const Prompt& notePrompt() {
    // The second example shows how far to condense: six sentences become four bullets, where the
    // goal for Q3 turns into "Upcoming Milestones" and the closing sentence into "Action Items".
    static const Prompt prompt{
        QStringLiteral("note"),
        QStringLiteral("Note"),
        QStringLiteral(
            "Reformat the following text.\nStructure it for effective note-taking.\nEnsure that key "
            "points, ideas, or action items are clearly highlighted.\nCheck for correct grammar and "
            "punctuation.\nKeep the tone the same as given.\nUse as much of the original text as "
            "possible.\nReply with just the reformatted text."),
        QStringLiteral(
            "Restructure the text for note-taking, emphasizing key points, ideas, or action items."),
        {example(
             "Today's lecture was about Renaissance art. We looked at Leonardo da Vinci, Michelangelo and "
             "Raphael, and their best-known works like the Mona Lisa, the Sistine Chapel ceiling and the "
             "School of Athens. We talked about humanism, perspective and the human body, and how the "
             "period moved from religious subjects toward secular ones.",
             "Lecture on Renaissance Art:\n- Key Artists: Leonardo da Vinci, Michelangelo, Raphael\n- "
             "Notable Works: Mona Lisa, Sistine Chapel ceiling, School of Athens\n- Themes: Humanism, "
             "perspective, the human body\n- Renaissance impact: A shift from religious to secular "
             "subjects"),
         example("In our latest project meeting, we reviewed the current status of the project. We've "
                 "successfully completed the design phase of Phase 1, which is ahead of schedule. We've now "
                 "entered Phase 2, which involves development. However, we're facing some initial challenges "
                 "with code integration. Our goal is to complete Phase 2 by the end of Q3. To stay on track, "
                 "we need to resolve the coding issues as soon as possible and start preparing the resources "
                 "for Phase 3.",
                 "Project Progress Notes:\n- Phase 1: Design completed, ahead of schedule\n- Phase 2: "
                 "Development started, initial challenges with code integration\n- Upcoming Milestones: "
                 "Complete phase 2 by end of Q3\n- Action Items: Resolve coding issues, prepare phase 3 "
                 "resources")}};
    return prompt;
}

// Unlike the email prompt, this one asks for a brief greeting but no sign-off, and both example
// outputs are a single paragraph without line breaks. The first example turns a terse demand into
// a full sentence and a polite question, yet keeps both time references, tomorrow afternoon and
// next Thursday.
const Prompt& workPrompt() {
    // The second example's output holds an emoji near its end. It takes four bytes in UTF-8 and
    // two QChars, a surrogate pair, once decoded, so code that cuts or counts this text by QChar
    // must not split the pair.
    static const Prompt prompt{
        QStringLiteral("work"),
        QStringLiteral("Work"),
        QStringLiteral(
            "Reformat the following text.\nStructure it for Slack message communication.\nInclude a "
            "brief greeting and ensure clarity and conciseness.\nSlack messages are typically "
            "shorter and more informal than emails, so adjust accordingly.\nCheck for correct "
            "grammar and punctuation, and make sure any action items or requests are clear.\nDo not "
            "change the tone. Use as much of the original text as possible."),
        QStringLiteral(
            "Restructure the text into a Slack message format, ensuring brevity and clarity, with a "
            "casual tone."),
        {example(
             "sara need report by tomorrow afternoon latest with the updates we discussed last week. also "
             "confirm client meeting next thursday",
             "Hey Sara, I need the report by tomorrow afternoon at the latest, with the updates we "
             "discussed last week. Could you also confirm the client meeting next Thursday?"),
         example("having issues with new software. not syncing with database. can you check asap? causing "
                 "delays",
                 "Hey, we're having issues with the new software - it's not syncing with our database. Can "
                 "you check this asap? It's causing delays \U0001F62C.")}};
    return prompt;
}

// The display name is more than the capitalized identifier here, so neither can be derived from
// the other. Both example outputs share one structure: a single # title, ## sections and bullets
// with bold labels, with a numbered list where the steps have an order.
const Prompt& markdownPrompt() {
    // White space inside the outputs is part of the markdown. The \n\n before a ## heading sets
    // the blocks apart, and the two spaces after \n in the first example nest the topics under
    // "Key Topics"; without them the list would be flat.
    static const Prompt prompt{
        QStringLiteral("markdown"),
        QStringLiteral("Markdown Document"),
        QStringLiteral(
            "Transform the following notes or descriptions into a structured markdown document.\nThe "
            "prompt should guide the user to organize the information clearly using markdown "
            "syntax, suitable for educational notes or product documentation.\nPreserve the essence "
            "and informative nature of the original text."),
        QStringLiteral("Rewrite notes or product descriptions into a markdown document format, focusing on "
                       "clarity and informative structure."),
        {example(
             "Notes from intro to astrophysics with Professor Alvarez. We covered the history of "
             "astrophysics, gravity, light and how stars form, then the solar system and exoplanets. "
             "Definitions: a light year is the distance light travels in one year, an exoplanet is a "
             "planet outside our solar system. Next class is about black holes and neutron stars.",
             "# Class Notes: Introduction to Astrophysics\n\n## Lecture Overview\n- **Professor:** "
             "Alvarez\n- **Key Topics:**\n  - History of astrophysics\n  - Gravity and light\n  - Star "
             "formation\n  - The solar system and exoplanets\n\n## Important Definitions\n- **Light "
             "year:** The distance light travels in one year.\n- **Exoplanet:** A planet outside our solar "
             "system.\n\n## Next Lecture Preview\n- Black holes and neutron stars"),
         example(
             "The Pedalmax Pro smart exercise bike, model PX-200, releases in March 2024. It has a "
             "touchscreen, Bluetooth workout tracking and 20 resistance levels. To assemble it attach the "
             "base, then the seat and handlebars, then plug it in. If the display does not turn on, check "
             "the power cable and hold the power button for five seconds.",
             "# Product Documentation: Pedalmax Pro\n\n## Product Overview\n- **Model:** PX-200\n- "
             "**Release Date:** March 2024\n- **Features:** Touchscreen, Bluetooth workout tracking, 20 "
             "resistance levels\n\n## Installation Instructions\n1. Attach the base.\n2. Attach the seat "
             "and handlebars.\n3. Plug in the bike.\n\n## Troubleshooting\n- **Issue:** The display does "
             "not turn on.\n- **Solution:** Check the power cable and hold the power button for five "
             "seconds.")}};
    return prompt;
}

// The context comes first, then the message, and the instructions last. Those instructions refer
// back to the <user_message> tag by name, so renaming the tag in this frame also means changing
// parlaReformatInstructions.
const Prompt& parlaPrompt() {
    // The + operators join literals and markers into one string, the instruction text, which ends
    // at the comma after the instructions marker. The blank lines between markers belong to the
    // frame. The application context and the user's message get their tags here, but the selection
    // and context markers stand bare, so any wrapping for those two has to arrive with the text
    // that replaces them. The description and the example list are empty.
    static const Prompt prompt{
        QStringLiteral("pv-parla-v1"),
        QStringLiteral("Parla"),
        QStringLiteral(
            "You are an AI assistant tasked with reformatting user messages for an active "
            "application that the user has focused on. Your goal is to adapt the message to fit the "
            "context of the application and correct any spelling errors based on the vocabulary "
            "provided.\n\nHere is the context taken from the active application:\n\n"
            "<application_context>\n") +
            PromptPlaceholder::applicationContext + QStringLiteral("\n</application_context>\n\n") +
            PromptPlaceholder::selectionContext + QStringLiteral("\n\n") + PromptPlaceholder::context +
            QStringLiteral("\n\nNow, here is the user's message:\n\n<user_message>\n") +
            PromptPlaceholder::userMessage + QStringLiteral("\n</user_message>\n\n\n") +
            PromptPlaceholder::instructions,
        QString(),
        {}};
    // The markers are still in this text, so it is not ready to send. Fill them in a copy, since
    // the object itself is const and shared by all callers.
    return prompt;
}

// The Parla prompt is not in this list: a search here for "pv-parla-v1" finds nothing, and code
// that needs it calls parlaPrompt directly.
const std::vector<Prompt>& builtInPrompts() {
    // An initializer list holds copies, so these entries are separate objects from the ones the
    // single functions return; compare them by identifier, not by address. The first call also
    // builds any of the five named prompts not used before. The last entry has neither instruction
    // text nor examples, so code that walks the list must cope with both being empty.
    static const std::vector<Prompt> prompts{generalPrompt(),
                                             emailPrompt(),
                                             markdownPrompt(),
                                             workPrompt(),
                                             notePrompt(),
                                             Prompt{QStringLiteral("custom"),
                                                    QStringLiteral("Custom"),
                                                    QString(),
                                                    QStringLiteral("Create a Mode from scratch"),
                                                    {}}};
    return prompts;
}

// Here the user's message is itself the text to rewrite, and many of the rules limit how far the
// model may go. Those on usernames work as a group: rule 6 introduces the @ form, rules 15 and 16
// narrow it to whole matches, and rule 17 keeps short names as they are. Change one only with the
// others in view.
const QString& parlaReformatInstructions() {
    // The rule numbers are typed into the text, so inserting a rule means renumbering those after
    // it by hand. Rule 13 spells out the response tag, while the sentence after the list takes it
    // from PromptPlaceholder::responseContentOpenTag; if that constant changes, rule 13 has to
    // change too. Rule 5 deals with speakers who correct themselves: of 8pm and 9pm in its
    // example, only the later value survives.
    static const QString text =
        QStringLiteral(
            "Your task is to reformat this message according to the following guidelines:\n\n"
            "1. Analyze the <user_message> in the context of the active application.\n\n"
            "2. Consider the application context, vocabulary, names and usernames provided.\n\n"
            "3. Adjust the <user_message> to fit the context of the application.\n"
            "4. Correct any spelling errors in the <user_message>, paying special attention to words that "
            "are "
            "similar to those in the provided vocabulary or names list.\n\n"
            "5. Apply any corrections or clarifications found in the <user_message>\n   Example: \"Let's "
            "meet "
            "at 8pm actually I mean 9pm\" -> \"Let's meet at 9pm\"\n\n"
            "6. Replace \"At [username]\" with \"@[username]\" if the username is in the provided list, only "
            "do "
            "this if \"at\" directly precedes the name\n"
            "   Example: \"At Maria Lopez what do you think\" -> \"@marialopez what do you think?\"\n\n"
            "7. Leave the name as is in the <user_message> if no similar names are found, prefer to use the "
            "person's name over the username.\n"
            "   Example: \"Hey, Tom what do you think\" -> \"Hey Tom, what do you think?\"\n\n"
            "8. If the <user_message> includes a spelled out URL or email, reformat like examples\n   "
            "Examples:\n"
            "   \"anna at example dot com\" -> \"anna@example.com\"\n"
            "   \"parlavinetto dot app\" -> \"parlavinetto.app\"\n\n"
            "9. Ensure that the reformatted message maintains the original intent and tone of the user's "
            "message.\n\n"
            "10. When correcting spelling, only replace words if the spelling is very close to those in the "
            "vocabulary or proper nouns list, as these are likely to be application-specific terms or names "
            "of "
            "people the user is communicating with.\n\n"
            "11. If the message is already well-formatted and doesn't require any changes, return it as "
            "is.\n\n"
            "12. Do not add any additional content or context that wasn't present in the original "
            "message.\n\n"
            "13. Present your reformatted message within <pv_response_content> tags.\n\n"
            "14. Do not supply your reasoning or explanation for the changes made.\n\n"
            "15. Do not replace names with usernames if only part of the name matches. For example, 'Sam' "
            "should not be replaced with '@samantha92' just because the username begins with the name.\n\n"
            "16. Only replace 'At [username]' with '@[username]' if the entire username exactly matches one "
            "in "
            "the provided list, and 'At' directly precedes it.\n\n"
            "17. Preserve short names or nicknames as they are in the <user_message>, even if they partially "
            "match longer usernames in the list.\n\n"
            "18. Do not include placeholders in output, instead leave blank. For example if writing a email "
            "sign off just leave it empty like this \"Cheers,\" instead of this \"Cheers, [Name here]\"\n\n"
            "When correcting spelling, prioritize words that closely resemble those in the vocabulary or "
            "proper "
            "nouns list, as these are likely to be application-specific terms or names of people the user is "
            "communicating with.\n\n"
            "Present your reformatted message within ") +
        PromptPlaceholder::responseContentOpenTag +
        QStringLiteral(
            " tags.\n\nDo not supply your reasoning.\n\nRemember, your goal is to make the message more "
            "appropriate for the active application and context while preserving the user's "
            "original meaning.");
    return text;
}

// The roles are reversed compared with parlaReformatInstructions: the user's message is a command,
// and the text to change is the selection or clipboard. With the wrong one of the two, the model
// would polish the command instead of carrying it out.
const QString& parlaModifyInstructions() {
    // Both instruction texts take the response tag from the same constant, so an answer to either
    // can be unwrapped in the same way. The text ends without a line break, which suits the frame,
    // where the instructions marker comes last.
    static const QString text =
        QStringLiteral(
            "Your task is to modify the clipboard text according to the following guidelines:\n\n1. "
            "Analyze the user message in the context of the active application.\n2. Consider the "
            "application context, vocabulary, and proper nouns provided.\n3. Modify the text "
            "according to user message, make sure to take into account the active application and "
            "other contextual information provided\n\nPresent your reformatted message within ") +
        PromptPlaceholder::responseContentOpenTag +
        QStringLiteral(" tags.\n\nDo not supply your reasoning.\n\nRemember, your goal is to carry out the "
                       "instruction on the text in the text selection or clipboard context");
    return text;
}
