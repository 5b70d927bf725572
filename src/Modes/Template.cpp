/*
 * Builds the one string a model is given: the prefix, the wrapped system prompt if there is one,
 * the wrapped user text, then the opening of the answer. The factories supply different fixed
 * texts to this same assembly. The stop sequence and the bot suffix are stored beside them but do
 * not enter the prompt.
 */
#include "Modes/Template.h"

#include <QTextBoundaryFinder>

namespace {

// Drops one grapheme, not one QChar, so a surrogate pair or a letter with a combining mark goes as
// a whole.
QString withoutLastCharacter(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype start = finder.toPreviousBoundary();
    // A negative count would make left() return the whole text, hence the 0.
    return text.left(start < 0 ? 0 : start);
}

} // namespace

Template::Template(QString prefix, std::optional<Wrapper> system, std::optional<Wrapper> user,
                   std::optional<Wrapper> bot, std::optional<QString> stopSequence,
                   std::optional<QString> systemPrompt, bool shouldDropLast)
    : system_(system.value_or(Wrapper{})), user_(user.value_or(Wrapper{})), bot_(bot.value_or(Wrapper{})),
      systemPrompt_(std::move(systemPrompt)), stopSequence_(std::move(stopSequence)),
      prefix_(std::move(prefix)), shouldDropLast_(shouldDropLast) {}

// With instTagsWithSystem("S") and the input "Hi", the parts are "[INST] ", the <<SYS>> block
// around "S", then "Hi [/INST]"; the bot prefix is one space and is dropped, so nothing follows
// the closing tag.
QString Template::assemble(const QString& input) const {
    QString prompt = prefix_;
    // Tests presence, not content: an empty system prompt still puts its wrapper in.
    if (systemPrompt_) {
        prompt += system_.prefix + *systemPrompt_ + system_.suffix;
    }
    prompt += user_.prefix + input + user_.suffix;
    prompt += shouldDropLast_ ? withoutLastCharacter(bot_.prefix) : bot_.prefix;
    return prompt;
}

std::function<QString(const QString&)> Template::preprocess() const {
    return [copy = *this](const QString& input) { return copy.assemble(input); };
}

// "[INST] " is the prefix here, not part of the user wrapper, because the system block has to
// stand between it and the user's text.
Template Template::instTagsWithSystem(const QString& systemPrompt) {
    return Template(QStringLiteral("[INST] "),
                    Wrapper{QStringLiteral("<<SYS>>\n"), QStringLiteral("\n<</SYS>>\n\n")},
                    Wrapper{QString(), QStringLiteral(" [/INST]")},
                    Wrapper{QStringLiteral(" "), QStringLiteral("</s><s>[INST] ")}, QStringLiteral("</s>"),
                    systemPrompt, true);
}

const Template& Template::instTags() {
    static const Template value(QString(), std::nullopt,
                                Wrapper{QStringLiteral("[INST] "), QStringLiteral(" [/INST]")},
                                Wrapper{QString(), QStringLiteral("</s> ")}, QStringLiteral("</s>"));
    return value;
}

const Template& Template::instructionHeadings() {
    static const Template value(
        QString(), std::nullopt,
        Wrapper{QStringLiteral("### Instruction: "), QStringLiteral(" ### Response:")},
        Wrapper{QString(), QStringLiteral("</s> ")}, QStringLiteral("</s>"));
    return value;
}
