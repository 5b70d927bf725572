#pragma once

// The prompt format of an instruction-tuned model: fixed texts around an optional system prompt
// and around the user's text, and the opening of the model's answer. A plain value.

#include <QString>
#include <functional>
#include <optional>

class Template {
public:
    struct Wrapper {
        QString prefix;
        QString suffix;
    };

    Template(QString prefix = {}, std::optional<Wrapper> system = std::nullopt,
             std::optional<Wrapper> user = std::nullopt, std::optional<Wrapper> bot = std::nullopt,
             std::optional<QString> stopSequence = std::nullopt,
             std::optional<QString> systemPrompt = std::nullopt, bool shouldDropLast = false);

    const Wrapper& system() const { return system_; }
    const Wrapper& user() const { return user_; }
    // `bot.prefix` opens the answer; `bot.suffix` closes a finished answer and is never in a prompt.
    const Wrapper& bot() const { return bot_; }
    const std::optional<QString>& systemPrompt() const { return systemPrompt_; }
    const std::optional<QString>& stopSequence() const { return stopSequence_; }
    const QString& prefix() const { return prefix_; }
    bool shouldDropLast() const { return shouldDropLast_; }

    // The prompt for `input`.
    QString assemble(const QString& input) const;
    // `assemble` over a copy of this template, unaffected by later changes of the original.
    std::function<QString(const QString&)> preprocess() const;

    static Template instTagsWithSystem(const QString& systemPrompt);
    static const Template& instTags();
    static const Template& instructionHeadings();

private:
    Wrapper system_;
    Wrapper user_;
    Wrapper bot_;
    std::optional<QString> systemPrompt_;
    std::optional<QString> stopSequence_;
    QString prefix_;
    bool shouldDropLast_;
};
