/*
 * Wraps ICU's regex engine for QString callers. The pattern is compiled on each call, then a
 * matcher walks the input while the output is stitched together from untouched stretches and the
 * replacement. Every ICU failure is logged and hands back the original text, so no half-replaced
 * result gets out.
 */
#include "Core/RegexReplacement.h"

#include "Foundation/Logging.h"

#include <memory>
#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace {

// The result borrows the QString's buffer instead of copying it, so the QString must stay alive
// and unchanged while the alias is in use.
icu::UnicodeString aliasOf(const QString& text) {
    return icu::UnicodeString(false, reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

} // namespace

QString regexReplaceAll(const QString& text, const QString& pattern, const QString& replacement,
                        RegexCase matchCase) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    const uint32_t flags = matchCase == RegexCase::insensitive ? UREGEX_CASE_INSENSITIVE : 0;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(aliasOf(pattern), flags, parseError, status));
    if (U_FAILURE(status)) {
        Logging::error({"Invalid regular expression", pattern, u_errorName(status)});
        return text;
    }
    // Kept as a named local because the matcher refers to this string rather than copying it.
    const icu::UnicodeString input = aliasOf(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
    if (U_FAILURE(status)) {
        Logging::error({"Could not match regular expression", pattern, u_errorName(status)});
        return text;
    }

    QString out;
    qsizetype copiedUpTo = 0;
    bool matched = false;
    while (matcher->find(status) && U_SUCCESS(status)) {
        matched = true;
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        // Match offsets count UTF-16 units, as QString does, so they index the text directly.
        // Replacing "-" by "+" in "a-b": start 1 and end 2 append "a" and "+", and the final step
        // adds "b".
        out += QStringView(text).sliced(copiedUpTo, start - copiedUpTo);
        out += replacement;
        copiedUpTo = end;
    }
    if (U_FAILURE(status)) {
        Logging::error({"Could not match regular expression", pattern, u_errorName(status)});
        return text;
    }
    if (!matched) {
        return text;
    }
    out += QStringView(text).sliced(copiedUpTo);
    return out;
}

QString escapedRegexPattern(const QString& text) {
    static const QString special = QStringLiteral("\\*?+[](){}^$|./-#&~");
    QString escaped;
    // Room for the worst case, where every character gets a backslash.
    escaped.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (special.contains(c)) {
            escaped += u'\\';
        }
        escaped += c;
    }
    return escaped;
}
