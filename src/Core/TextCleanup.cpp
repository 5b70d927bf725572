/*
 * Cleans a transcript by running ordered lists of regex rules, then the user's replacements, over
 * one string. Each step works on the output of the one before, so the order of the rules is part
 * of the behaviour.
 */
#include "Core/TextCleanup.h"

#include "Core/RegexReplacement.h"
#include "Core/TextUtilities.h"

namespace {

struct Rule {
    QString pattern;
    QString replacement;
};

// For a text of spaces only, `begin` reaches `end`, the second loop stops at once and the result
// is empty.
QString trimmedSpaces(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ') {
        ++begin;
    }
    while (end > begin && text[end - 1] == u' ') {
        --end;
    }
    return text.sliced(begin, end - begin);
}

QString applied(QString text, std::initializer_list<Rule> rules) {
    for (const Rule& rule : rules) {
        text = regexReplaceAll(text, rule.pattern, rule.replacement);
    }
    return text;
}

} // namespace

QString cleanUpText(const QString& text, bool literalPunctuation, const QList<Replacement>& replacements) {
    // The lazy .*? stops at the first closing mark: "(a) b (c)" leaves " b ", where a greedy match
    // would remove everything. The spaces left behind are why trimming follows.
    QString cleaned = applied(text, {
                                        {QStringLiteral("\\[.*?\\]"), QString()},
                                        {QStringLiteral("\\(.*?\\)"), QString()},
                                        {QStringLiteral("\\*.*?\\*"), QString()},
                                    });
    cleaned = trimmedSpaces(cleaned);

    if (literalPunctuation) {
        // The guessed marks go first; run later, that rule would delete the marks made from spoken
        // words. The optional leading space joins a mark to the word before it: "hello comma
        // world" becomes "hello, world". The new line rule takes the space after it as well, so
        // "one new line two" becomes two lines with no stray spaces.
        cleaned = applied(cleaned,
                          {
                              {QStringLiteral("[,.;/.?!]"), QString()},
                              {QStringLiteral("[ ]?[pP]eriod[.,]?"), QStringLiteral(".")},
                              {QStringLiteral("[ ]?[sS]emi[- ]?colon[.,]?"), QStringLiteral(";")},
                              {QStringLiteral("[ ]?[sS]lash[.,]?"), QStringLiteral("/")},
                              {QStringLiteral("[, ]?[cC]omma[.,]?"), QStringLiteral(",")},
                              {QStringLiteral("[ ]?[nN]ew[- ]?line[., ]?"), QStringLiteral("\n")},
                              {QStringLiteral("[ ]?[qQ]uestion[- ]?[mM]ark[.,?]?"), QStringLiteral("?")},
                              {QStringLiteral("[ ]?[eE]xclamation[- ]?[mM]ark[.,!]?"), QStringLiteral("!")},
                              {QStringLiteral("[ ]?[dD]ash[-.,!]?"), QStringLiteral("-")},
                          });
    }

    // List order matters: with "a" to "b" followed by "b" to "c", an "a" ends as "c".
    for (const Replacement& replacement : replacements) {
        cleaned = replaceWholeWord(cleaned, replacement);
    }
    return cleaned;
}
