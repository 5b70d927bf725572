#pragma once

// Regular-expression replacement over QStrings with ICU's engine: ICU pattern syntax, matching
// on UTF-16 units, "\b" at Unicode word boundaries, the dot not matching line breaks. Every
// non-overlapping match, left to right, is replaced. Safe to call from any thread.

#include <QString>

enum class RegexCase { sensitive, insensitive };

// What the replacement text is.
enum class ReplacementText {
    literal,  // inserted as it is
    template_ // "$0" to "$9" stand for the match and its groups (absent groups insert nothing),
              // a backslash takes the next character literally, anything else is literal
};

// The text with every match of `pattern` replaced. A pattern that does not compile leaves the
// text unchanged and is logged.
QString regexReplaceAll(const QString& text, const QString& pattern, const QString& replacement,
                        RegexCase matchCase = RegexCase::sensitive,
                        ReplacementText replacementText = ReplacementText::literal);

// `text` with a backslash before every character that is special in a pattern, so that the
// result matches `text` literally.
QString escapedRegexPattern(const QString& text);
