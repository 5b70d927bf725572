/*
 * Reads the wall clock, turns waits into nanoseconds and builds the duration and playback texts.
 * The texts come from integer division, so a started second is dropped: 5,999 ms counts as 5
 * seconds.
 */
#include "Core/TimeUtilities.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>

std::int64_t currentTimeMillis() {
    return QDateTime::currentMSecsSinceEpoch();
}

std::uint64_t secondsToNanoseconds(double seconds) {
    const double nanoseconds = seconds * 1e9;
    // Written as a negation so that NaN, which compares false with everything, also ends here
    // instead of reaching the cast.
    if (!(nanoseconds > 0)) {
        return 0;
    }
    // The bound is 2^64, the first double past the range; casting a value that large would be
    // undefined.
    if (nanoseconds >= 18446744073709551616.0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(nanoseconds);
}

namespace {
QString padded(std::int64_t count) {
    return QStringLiteral("%1").arg(count, 2);
}
} // namespace

QString formatDuration(std::int64_t milliseconds) {
    const std::int64_t seconds = milliseconds / 1000;
    const std::int64_t hours = milliseconds / 3'600'000;
    const std::int64_t minutes = (seconds % 3600) / 60;
    const std::int64_t rest = seconds % 60;
    if (milliseconds >= 3'600'000) {
        return QStringLiteral("%1h %2m %3s").arg(padded(hours), padded(minutes), padded(rest));
    }
    // Hours are ruled out by now, so this asks whether the minute count is zero: 59,999 ms gives
    // "59s", 60,000 ms goes on to the text with minutes.
    if (seconds % 3600 < 60) {
        return padded(rest) + u's';
    }
    return QStringLiteral("%1m %2s").arg(padded(minutes), padded(rest));
}

QString formatPlaybackTime(std::int64_t milliseconds, std::int64_t scaleMilliseconds) {
    const std::int64_t seconds = milliseconds / 1000;
    const QString minutesAndSeconds = QStringLiteral("%1:%2")
                                          .arg((seconds % 3600) / 60, 2, 10, QChar(u'0'))
                                          .arg(seconds % 60, 2, 10, QChar(u'0'));
    // The larger value decides, so a position that itself reaches an hour shows its hours even on
    // a shorter scale.
    if (std::max(milliseconds, scaleMilliseconds) < 3'600'000) {
        return minutesAndSeconds;
    }
    return QString::number(seconds / 3600) + u':' + minutesAndSeconds;
}

QString formatPlaybackTime(std::int64_t milliseconds) {
    return formatPlaybackTime(milliseconds, milliseconds);
}
