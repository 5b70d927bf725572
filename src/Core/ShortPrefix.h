#pragma once

// How a text from outside (a service's answer or message) appears in a log line or an alert: by
// its start only, so that an answer of any size stays a line of the log. Safe from any thread.

#include <QString>

inline constexpr qsizetype shortPrefixCharacters = 200;

// The first characters of `text` on one line, control characters made spaces; a longer text ends
// in "…" and its length.
QString shortPrefix(const QString& text);
