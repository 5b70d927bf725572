#include "Core/TextUtilities.h"

#include "Core/RegexReplacement.h"

#include <QRandomGenerator>
#include <algorithm>

QString replaceWholeWord(const QString& text, const Replacement& replacement) {
    // A word character at an edge of the original needs a word boundary there, a symbol only no
    // word character beside it: both are "no word character beside the match". An empty original
    // has no edges and matches at every word boundary.
    const QString pattern = replacement.original.isEmpty()
                                ? QStringLiteral("\\b")
                                : QStringLiteral("(?<!\\w)") + escapedRegexPattern(replacement.original) +
                                      QStringLiteral("(?!\\w)");
    return regexReplaceAll(text, pattern, replacement.with, RegexCase::insensitive);
}

QString randomString(int length) {
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const auto alphabet = quint32(letters.size());
    // Values at or above the largest multiple of 26 are drawn again, so every letter is equally likely.
    constexpr quint64 range = quint64(1) << 32;
    const auto limit = quint32(range - range % alphabet);
    QString result;
    result.reserve(length);
    for (int i = 0; i < length; ++i) {
        quint32 value = QRandomGenerator::system()->generate();
        while (value >= limit) {
            value = QRandomGenerator::system()->generate();
        }
        result += letters[qsizetype(value % alphabet)];
    }
    return result;
}

QString deletingPrefix(const QString& text, const QString& prefix) {
    return text.startsWith(prefix) ? text.sliced(prefix.size()) : text;
}

bool holdsControlCharacters(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

QString removingPunctuation(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t codePoint = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        if (!QChar::isPunct(codePoint)) {
            result += text[i];
            if (pair) {
                result += text[i + 1];
            }
        }
        if (pair) {
            ++i;
        }
    }
    return result;
}

bool boolValue(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        ++i;
    }
    while (i < text.size() && text[i] == u'0') {
        ++i;
    }
    if (i >= text.size()) {
        return false;
    }
    const QChar c = text[i];
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}
