#pragma once

// The date texts of the history. Each takes a timestamp of the form 2024-03-05T14:07:09 (no
// fraction, no zone designator) read as universal time, and shows it in the user's current
// locale and time zone. A text of any other form comes back unchanged. Safe to call from any
// thread.

#include <QString>

// The time of day with the pattern "h:mm a", lower-cased: "3:07 pm".
QString formatTimeOfDay(const QString& isoDate);
// Day and month with the pattern "d MMMM": "5 March".
QString formatDayMonth(const QString& isoDate);
// Date and time in the medium date style and the short time style of the locale.
QString formatDateTime(const QString& isoDate);
