#pragma once

// Turns a raw transcript into the text the application shows, stores and delivers:
//  1. bracketed, parenthesised and starred spans are removed (each up to the nearest closing
//     mark on the same line);
//  2. spaces (U+0020 only) are trimmed from both ends;
//  3. with literal punctuation, the marks the recogniser guessed (, . ; / ? !) are removed and
//     spoken punctuation words become marks ("comma" -> ",", "new line" -> a line feed, ...),
//     also inside longer words;
//  4. the replacements are applied one after another, each on the result of the one before,
//     as whole-word, case-insensitive matches.
// Cleaning is not idempotent, so each transcript is cleaned once. Keeps no state; safe to call
// from any thread.

#include "Core/Replacement.h"

#include <QList>
#include <QString>

QString cleanUpText(const QString& text, bool literalPunctuation, const QList<Replacement>& replacements);
