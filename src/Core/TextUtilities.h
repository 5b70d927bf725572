#pragma once

// Small text operations shared across the application. Safe to call from any thread.

#include "Core/Replacement.h"

#include <QString>

// `text` with every whole-word, case-insensitive occurrence of `replacement.original` replaced by
// `replacement.with`, inserted exactly as it is. The original matches literally (it is escaped)
// where no word character stands right before or after it: a word at its edge must be a whole
// word, and an edge symbol ("C++", ".NET") needs only a non-word neighbour or the text's edge.
QString replaceWholeWord(const QString& text, const Replacement& replacement);

// `length` capital letters A-Z, each drawn uniformly from the system's secure random source.
QString randomString(int length);

// `text` without `prefix` when it starts with it (once); else unchanged.
QString deletingPrefix(const QString& text, const QString& prefix);

// Whether `text` holds a control character (below U+0020, or U+007F), such as a line break: one
// that would break the HTTP header it is sent in.
bool holdsControlCharacters(const QString& text);

// `text` without the characters of the Unicode punctuation categories.
QString removingPunctuation(const QString& text);

// True when, after leading white space, an optional sign and leading zeros, the text starts with
// "Y", "y", "T", "t" or a digit 1-9.
bool boolValue(const QString& text);
