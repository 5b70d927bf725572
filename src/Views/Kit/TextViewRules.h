#pragma once

// The rules of the text view (TextView) that do not need pixels: which typed or pasted text may
// go in, how pasted text loses its line breaks in a field without new lines, and what Tab,
// Shift-Tab and Return do.

#include <QString>
#include <functional>

namespace TextViewRules {

// A single typed line feed goes in only where new lines are allowed; anything else may go in
// (longer pasted text is cleaned afterwards).
bool allowsInsertion(const QString& text, bool canHaveNewLineCharacters);
// The text without its line breaks (line feeds, carriage returns and their pairs).
QString withoutLineBreaks(const QString& text);

enum class KeyAction {
    passOn,          // the text view handles the key itself
    focusNext,       // the focus moves to the next control
    focusPrevious,   // ... to the previous one
    insertLineBreak, // a new line goes in
    swallow          // nothing happens
};

struct KeySettings {
    bool canHaveNewLineCharacters = true;
    bool focusesNextKeyViewByTabKey = true;
    // Consulted for Return: true when it took care of the key.
    std::function<bool()> onInsertNewline;
};

enum class Key { tab, backtab, returnKey, other };

KeyAction actionFor(Key key, const KeySettings& settings);

} // namespace TextViewRules
