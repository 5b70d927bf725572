#include "Core/RegexReplacement.h"

#include "Core/Logging.h"

#include <memory>
#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace {

icu::UnicodeString aliasOf(const QString& text) {
    return icu::UnicodeString(false, reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

QString groupText(const icu::RegexMatcher& matcher, int group, const QString& text) {
    if (group > matcher.groupCount()) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    const int32_t start = matcher.start(group, status);
    const int32_t end = matcher.end(group, status);
    if (U_FAILURE(status) || start < 0) {
        return {};
    }
    return text.mid(start, end - start);
}

void appendExpandedTemplate(QString& out, const QString& replacement, const icu::RegexMatcher& matcher,
                            const QString& text) {
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement[i];
        if (c == u'\\' && i + 1 < replacement.size()) {
            out += replacement[++i];
        } else if (c == u'$' && i + 1 < replacement.size() && replacement[i + 1].isDigit() &&
                   replacement[i + 1].unicode() < 0x80) {
            out += groupText(matcher, replacement[++i].unicode() - u'0', text);
        } else {
            out += c;
        }
    }
}

} // namespace

QString regexReplaceAll(const QString& text, const QString& pattern, const QString& replacement,
                        RegexCase matchCase, ReplacementText replacementText) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    const uint32_t flags = matchCase == RegexCase::insensitive ? UREGEX_CASE_INSENSITIVE : 0;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(aliasOf(pattern), flags, parseError, status));
    if (U_FAILURE(status)) {
        Logging::error({"Invalid regular expression", pattern, u_errorName(status)});
        return text;
    }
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
        out += QStringView(text).sliced(copiedUpTo, start - copiedUpTo);
        if (replacementText == ReplacementText::template_) {
            appendExpandedTemplate(out, replacement, *matcher, text);
        } else {
            out += replacement;
        }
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
    escaped.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (special.contains(c)) {
            escaped += u'\\';
        }
        escaped += c;
    }
    return escaped;
}
