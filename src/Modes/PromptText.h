#pragma once

// A prompt being assembled. Each placeholder is filled once: the texts put in its place (a
// transcript, copied or selected text, names read from the screen, examples) are kept as they
// are and never searched for placeholders again, whatever they contain. Only the text that came
// from a template or from the user's own prompt is searched.

#include <QString>
#include <vector>

class PromptText {
public:
    PromptText() = default;
    // A template or a mode's own prompt: placeholders in it are filled by later replacements.
    PromptText(const QString& templateText) { appendTemplate(templateText); }

    // Every occurrence of the placeholder in the template parts becomes `value`, kept as it is.
    void replace(const QString& placeholder, const QString& value);
    // Every occurrence becomes `value`, whose own template parts can still be filled later.
    void replace(const QString& placeholder, const PromptText& value);
    bool contains(const QString& placeholder) const;

    void appendTemplate(const QString& text);
    void appendFilled(const QString& text);

    QString text() const;

private:
    struct Piece {
        QString text;
        bool fillable;
    };
    std::vector<Piece> pieces_;
};
