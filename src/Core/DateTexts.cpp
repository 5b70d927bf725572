/*
 * Turns universal-time timestamps into localized texts by parsing with Qt and formatting with ICU.
 * A public function passes a small factory to formatted, which parses first, then has zonedFormat
 * build the format and set the user's time zone. Failure at either stage travels up as an empty
 * optional, and the public function answers with its input text. Formats are built anew for each
 * call, so none is shared between threads and a changed locale or zone shows at the next call.
 */
#include "Core/DateTexts.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>
#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace {

// Milliseconds since 1970 of a timestamp in universal time, when the text has that form.
std::optional<double> parseISODate(const QString& text) {
    // Built once and then only matched against, which is why concurrent callers can share it.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const auto part = [&match](int group) { return match.capturedView(group).toInt(); };
    const QDate date(part(1), part(2), part(3));
    const QTime time(part(4), part(5), part(6));
    // The pattern checks only digits and separators; this turns away values such as 2024-02-30 or
    // 25:00:00.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    return double(QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch());
}

icu::Locale currentLocale() {
    // Qt's name, such as en_US, is a form ICU accepts as a locale identifier.
    return icu::Locale(QLocale().name().toLatin1().constData());
}

void useCurrentTimeZone(icu::DateFormat& format) {
    const QByteArray id = QTimeZone::systemTimeZoneId();
    // The format takes ownership of the zone, so it must not be deleted here. Without an
    // identifier from Qt, ICU detects the host's zone itself.
    format.adoptTimeZone(id.isEmpty()
                             ? icu::TimeZone::detectHostTimeZone()
                             : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.constData())));
}

// A format the function `make` creates, in the user's current time zone; none when it cannot be
// made.
std::unique_ptr<icu::DateFormat> zonedFormat(const std::function<icu::DateFormat*(UErrorCode&)>& make) {
    UErrorCode status = U_ZERO_ERROR;
    // Owned before the status is checked, so a format whose construction reported an error is
    // still freed.
    std::unique_ptr<icu::DateFormat> format(make(status));
    if (!format || U_FAILURE(status)) {
        return nullptr;
    }
    useCurrentTimeZone(*format);
    return format;
}

// The moment, in milliseconds since 1970, through the format.
QString formattedMoment(const icu::DateFormat& format, double moment) {
    icu::UnicodeString text;
    format.format(moment, text);
    // Both libraries hold UTF-16, so the units are copied directly. The length is passed because
    // ICU's buffer need not end in a null.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The moment of `isoDate` through the format `make` creates; none when the text does not parse.
std::optional<QString> formatted(const QString& isoDate,
                                 const std::function<icu::DateFormat*(UErrorCode&)>& make) {
    const std::optional<double> moment = parseISODate(isoDate);
    // An unparsed text skips the factory, so a non-null format also means that moment holds a
    // value.
    const auto format = moment ? zonedFormat(make) : nullptr;
    if (!format) {
        return std::nullopt;
    }
    return formattedMoment(*format, *moment);
}

// The caller owns the returned format; zonedFormat puts it straight into a unique_ptr.
icu::DateFormat* withPattern(const char* pattern, UErrorCode& status) {
    return new icu::SimpleDateFormat(icu::UnicodeString::fromUTF8(pattern), currentLocale(), status);
}

} // namespace

QString formatTimeOfDay(const QString& isoDate) {
    const auto text = formatted(isoDate, [](UErrorCode& status) { return withPattern("h:mm a", status); });
    return text ? text->toLower() : isoDate;
}

QString formatDayMonth(const QString& isoDate, std::int64_t nowMilliseconds) {
    const std::optional<double> moment = parseISODate(isoDate);
    const auto years =
        moment ? zonedFormat([](UErrorCode& status) { return withPattern("y", status); }) : nullptr;
    if (!years) {
        return isoDate;
    }
    // Years are compared as formatted text so that the user's zone decides. At one hour ahead of
    // universal time, 2024-12-31T23:30:00 counts as 2025, and its year is left out when now is in
    // 2025.
    const bool thisYear =
        formattedMoment(*years, *moment) == formattedMoment(*years, double(nowMilliseconds));
    return formatted(isoDate,
                     [thisYear](UErrorCode& status) {
                         return withPattern(thisYear ? "d MMMM" : "d MMMM y", status);
                     })
        .value_or(isoDate);
}

QString formatDayMonth(const QString& isoDate) {
    return formatDayMonth(isoDate, QDateTime::currentMSecsSinceEpoch());
}

QString formatDateTime(const QString& isoDate) {
    return formatted(isoDate,
                     [](UErrorCode&) {
                         // This factory takes no status and reports failure by returning null,
                         // which zonedFormat tests for as well.
                         return icu::DateFormat::createDateTimeInstance(
                             icu::DateFormat::kMedium, icu::DateFormat::kShort, currentLocale());
                     })
        .value_or(isoDate);
}
