#pragma once

// The date texts of the history. Each takes a timestamp of the form 2024-03-05T14:07:09 (no
// fraction, no zone designator) read as universal time, and shows it in the user's current
// locale and time zone. A text of any other form comes back unchanged. Safe to call from any
// thread.

#include <QString>
#include <cstdint>

// The time of day with the pattern "h:mm a", lower-cased: "3:07 pm".
QString formatTimeOfDay(const QString& isoDate);
// Day and month with the pattern "d MMMM" ("5 March") for a date of the current year, else with
// its year, "d MMMM y" ("5 March 2024"); both years as the user's time zone has them.
QString formatDayMonth(const QString& isoDate);
// The same as of the moment `nowMilliseconds` (since 1970).
QString formatDayMonth(const QString& isoDate, std::int64_t nowMilliseconds);
// Date and time in the medium date style and the short time style of the locale.
QString formatDateTime(const QString& isoDate);
