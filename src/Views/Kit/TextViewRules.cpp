/*
 * Decides about text and keys without touching a widget. The one effect on the outside is the
 * onInsertNewline callback, which actionFor() may run while it decides.
 */
#include "Views/Kit/TextViewRules.h"

namespace TextViewRules {

bool allowsInsertion(const QString& text, bool canHaveNewLineCharacters) {
    return text != QStringLiteral("\n") || canHaveNewLineCharacters;
}

// Breaks are deleted, not replaced: "a\r\nb" becomes "ab". The paragraph separator is included
// because Qt's text documents use it between blocks.
QString withoutLineBreaks(const QString& text) {
    QString cleaned = text;
    cleaned.remove(QLatin1Char('\r'));
    cleaned.remove(QLatin1Char('\n'));
    cleaned.remove(QChar::ParagraphSeparator);
    return cleaned;
}

KeyAction actionFor(Key key, const KeySettings& settings) {
    switch (key) {
    case Key::tab:
        return settings.focusesNextKeyViewByTabKey ? KeyAction::focusNext : KeyAction::passOn;
    case Key::backtab:
        return settings.focusesNextKeyViewByTabKey ? KeyAction::focusPrevious : KeyAction::passOn;
    case Key::returnKey:
        // The callback has the first say even where new lines are allowed; when it is unset or
        // returns false, the setting decides.
        if (settings.onInsertNewline && settings.onInsertNewline()) {
            return KeyAction::swallow;
        }
        return allowsInsertion(QStringLiteral("\n"), settings.canHaveNewLineCharacters)
                   ? KeyAction::insertLineBreak
                   : KeyAction::swallow;
    case Key::other:
        return KeyAction::passOn;
    }
    return KeyAction::passOn;
}

} // namespace TextViewRules
