/*
 * Holds the fixed table of built-in mode templates and turns an entry into a Mode. The table is
 * built on the first call and returned by reference, so callers share one list, while templateMode
 * gives each caller its own copy of the values.
 */
#include "Modes/ModeTemplates.h"

#include "Modes/BuiltInPrompts.h"

namespace {

// Takes the text and examples from a built-in prompt and leaves the remaining fields of the
// configuration at their defaults. The strings are read as UTF-8.
ModeConfiguration fromPrompt(const char* name, const char* icon, const char* description,
                             const Prompt& prompt) {
    return ModeConfiguration{QString::fromUtf8(name), QString::fromUtf8(icon), QString::fromUtf8(description),
                             prompt.content, prompt.examples};
}

} // namespace

const std::vector<ModeConfiguration>& modeConfigurations() {
    // A function-local static is initialised once even when threads race to the first call, and
    // the returned reference stays valid until the program ends. The entries are filled by
    // position, so their values must follow the field order of ModeConfiguration.
    static const std::vector<ModeConfiguration> configurations{
        fromPrompt("Messages", "message.and.waveform.fill", "Fix grammar, spelling and punctuation mistakes.",
                   generalPrompt()),
        fromPrompt(
            "Email", "envelope.fill",
            "Restructure the text into email format, include a greeting, sign off, and key information.",
            emailPrompt()),
        fromPrompt("Note", "text.book.closed.fill",
                   "Produce simple personal notes, highlight key information or tasks.", notePrompt()),
        ModeConfiguration{
            QStringLiteral("Meeting"),
            QStringLiteral("person.2.wave.2.fill"),
            QStringLiteral("Show meetings notes in realtime, summarize into key points."),
            QStringLiteral("The following is a transcript from a meeting, summarize it into key "
                           "points, takeaways and next steps."),
            {},
            true,
            true,
            false},
        fromPrompt("Document", "doc.fill",
                   "Organize into a markdown document with a title, summary and sections.", markdownPrompt()),
        ModeConfiguration{
            QStringLiteral("Custom"),
            QStringLiteral("sparkles"),
            QStringLiteral("Create a Mode from default settings"),
            QStringLiteral("The following is a transcript. Fix any grammar or spelling mistakes."),
            {},
            false,
            false,
            false}};
    return configurations;
}

Mode templateMode(const ModeConfiguration& configuration) {
    Mode mode;
    // "Meeting" gives the key "meeting". Two names that differ only in case would give the same
    // key, so names in the table must differ by more than that.
    mode.key = configuration.name.toLower().replace(u' ', u'-');
    mode.name = configuration.name;
    mode.description = configuration.description;
    mode.realtimeOutput = configuration.realtimeOutput;
    mode.prompt = configuration.prompt;
    mode.promptExamples = configuration.promptExamples;
    mode.useSystemAudio = configuration.useSystemAudio;
    return mode;
}
