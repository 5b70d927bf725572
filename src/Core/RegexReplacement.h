#pragma once

// Regular-expression replacement over QStrings with ICU's engine: ICU pattern syntax, matching
// on UTF-16 units, "\b" at Unicode word boundaries, the dot not matching line breaks. Every
// non-overlapping match, left to right, is replaced. Safe to call from any thread.

#include <QString>

enum class RegexCase { sensitive, insensitive };

// The text with every match of `pattern` replaced by `replacement`, inserted as it is. A pattern
// that does not compile leaves the text unchanged and is logged.
QString regexReplaceAll(const QString& text, const QString& pattern, const QString& replacement,
                        RegexCase matchCase = RegexCase::sensitive);

// `text` with a backslash before every character that is special in a pattern, so that the
// result matches `text` literally.
QString escapedRegexPattern(const QString& text);
