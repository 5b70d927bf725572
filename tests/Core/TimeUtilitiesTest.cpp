/*
 * Checks how times are read, converted and shown: the wall clock, seconds to nanoseconds,
 * durations, playback positions, stored dates and the length of audio files. The date functions
 * take a text in universal time and show it in the current zone and default locale. Both are state
 * of the whole process, so those tests share a fixture that sets them up and puts them back. The
 * audio test writes its own files to a temporary directory and measures them.
 */
#include "Core/TimeUtilities.h"

#include "Core/AudioDuration.h"
#include "Core/DateTexts.h"
#include "Core/WavEncoding.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

// The value can't be known beforehand, so it is held between two readings of the same clock. This
// relies on the clock not being set back in between.
TEST(TimeUtilitiesTest, CurrentTimeMillisIsTheWallClock) {
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const std::int64_t now = currentTimeMillis();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

// Fractions are cut off, so 1.5 nanoseconds give 1. The 1.8e10 case gives 1.8e19, which fits an
// unsigned 64-bit number but not a signed one. Negative numbers and NaN give 0 and too large ones
// the maximum; they need handling before the cast, since converting an out-of-range double to an
// integer is undefined in C++.
TEST(TimeUtilitiesTest, SecondsToNanosecondsTruncates) {
    EXPECT_EQ(secondsToNanoseconds(0.25), 250'000'000u);
    EXPECT_EQ(secondsToNanoseconds(1.0), 1'000'000'000u);
    EXPECT_EQ(secondsToNanoseconds(0.0), 0u);
    EXPECT_EQ(secondsToNanoseconds(1.5e-9), 1u);
    EXPECT_EQ(secondsToNanoseconds(1.8e10), 18'000'000'000'000'000'000u);
    EXPECT_EQ(secondsToNanoseconds(-1.0), 0u);
    EXPECT_EQ(secondsToNanoseconds(std::nan("")), 0u);
    EXPECT_EQ(secondsToNanoseconds(1e300), std::numeric_limits<std::uint64_t>::max());
}

// Each number is padded with a space to two places, so texts with the same units line up. Larger
// units appear once they are reached, and the smaller ones then stay even at zero. Part seconds
// are dropped: 59,999 ms is still "59s".
TEST(TimeUtilitiesTest, DurationTexts) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, " 0s"},
        {999, " 0s"},
        {5'000, " 5s"},
        {59'999, "59s"},
        {60'000, " 1m  0s"},
        {65'000, " 1m  5s"},
        {3'599'999, "59m 59s"},
        {3'600'000, " 1h  0m  0s"},
        {3'725'000, " 1h  2m  5s"},
        {36'000'000 + 61'000, "10h  1m  1s"},
    };
    for (const auto& [milliseconds, expected] : cases) {
        EXPECT_EQ(formatDuration(milliseconds).toStdString(), expected) << milliseconds;
    }
}

// The second argument decides the layout, not the time itself: 5 seconds show as "0:00:05" on a
// scale of 3,725,000 ms but as "00:05" on one of 3,599,999. This keeps the elapsed time in the
// same form as the total.
TEST(TimeUtilitiesTest, PlaybackTimesShowHoursOnceTheRecordingReachesAnHour) {
    struct Case {
        std::int64_t milliseconds;
        std::int64_t scale;
        const char* expected;
    };
    const Case cases[] = {
        {0, 0, "00:00"},
        {65'000, 65'000, "01:05"},
        {599'999, 599'999, "09:59"},
        {3'599'999, 3'599'999, "59:59"},
        {3'600'000, 3'600'000, "1:00:00"},
        {3'725'000, 3'725'000, "1:02:05"},
        {36'000'000 + 61'000, 36'000'000 + 61'000, "10:01:01"},
        // The elapsed time of a recording takes the recording's scale.
        {5'000, 3'725'000, "0:00:05"},
        {125'000, 3'725'000, "0:02:05"},
        {5'000, 3'599'999, "00:05"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatPlaybackTime(c.milliseconds, c.scale).toStdString(), c.expected)
            << c.milliseconds << " of " << c.scale;
    }
    // Without a scale, the time serves as its own.
    EXPECT_EQ(formatPlaybackTime(3'725'000), QStringLiteral("1:02:05"));
    EXPECT_EQ(formatPlaybackTime(65'000), QStringLiteral("01:05"));
}

// Saves the time zone and fixes an American English locale before each test, because the expected
// texts depend on both. Tests may then change either one freely, as TearDown restores the zone and
// goes back to the system locale.
class DateTextsTest : public testing::Test {
protected:
    void SetUp() override {
        savedZone = qgetenv("TZ");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override {
        qputenv("TZ", savedZone);
        QLocale::setDefault(QLocale::system());
    }
    // Milliseconds since 1970 of a moment in universal time.
    static std::int64_t at(const char* isoDate) {
        // The Z at the end of the callers' dates fixes them to universal time. Without it the text
        // would be read as local time and the result would shift with TZ.
        return QDateTime::fromString(QString::fromLatin1(isoDate), Qt::ISODate).toMSecsSinceEpoch();
    }
    QByteArray savedZone;
};

TEST_F(DateTextsTest, UniversalTimeShownInTheCurrentZone) {
    qputenv("TZ", "UTC");
    EXPECT_EQ(formatTimeOfDay(QStringLiteral("2024-03-05T14:07:09")), QStringLiteral("2:07 pm"));
    EXPECT_EQ(formatTimeOfDay(QStringLiteral("2024-03-05T00:30:00")), QStringLiteral("12:30 am"));
    EXPECT_EQ(formatDayMonth(QStringLiteral("2024-03-05T14:07:09"), at("2024-06-01T12:00:00Z")),
              QStringLiteral("5 March"));
    // The locale's own time format puts a narrow no-break space (U+202F) before PM, so an ordinary
    // space would not match.
    EXPECT_EQ(formatDateTime(QStringLiteral("2024-03-05T14:07:09")).toStdString(),
              QStringLiteral("Mar 5, 2024, 2:07\u202FPM").toStdString());

    // New York is five hours behind in early March, so 14:07 becomes 9:07, and 03:00 on the 5th
    // becomes 22:00 on the 4th.
    qputenv("TZ", "America/New_York");
    EXPECT_EQ(formatTimeOfDay(QStringLiteral("2024-03-05T14:07:09")), QStringLiteral("9:07 am"));
    EXPECT_EQ(formatDayMonth(QStringLiteral("2024-03-05T03:00:00"), at("2024-06-01T12:00:00Z")),
              QStringLiteral("4 March"))
        << "the day is the local one";
}

TEST_F(DateTextsTest, DatesOutsideTheCurrentYearShowTheirYear) {
    struct Case {
        const char* zone;
        const char* date;
        const char* now;
        const char* shown;
    };
    // In the fourth row both moments fall on 31 December 2025 in New York, at 18:30 and 21:00, so
    // no year is shown. In the last row the date is still 21:00 on 31 December there, but now is
    // 7:00 on 1 January 2026, so the year appears.
    for (const Case& c : {
             Case{"UTC", "2025-12-27T10:00:00", "2026-03-01T12:00:00Z", "27 December 2025"},
             Case{"UTC", "2026-12-27T10:00:00", "2026-03-01T12:00:00Z", "27 December"},
             Case{"UTC", "2027-01-02T10:00:00", "2026-03-01T12:00:00Z", "2 January 2027"},
             // Both years are the user's: late on New Year's Eve in New York is still the old year.
             Case{"America/New_York", "2025-12-31T23:30:00", "2026-01-01T02:00:00Z", "31 December"},
             Case{"UTC", "2025-12-31T23:30:00", "2026-01-01T02:00:00Z", "31 December 2025"},
             Case{"America/New_York", "2026-01-01T02:00:00", "2026-01-01T12:00:00Z", "31 December 2025"},
         }) {
        qputenv("TZ", c.zone);
        EXPECT_EQ(formatDayMonth(QString::fromLatin1(c.date), at(c.now)), QString::fromUtf8(c.shown))
            << c.zone << " " << c.date;
    }
    qputenv("TZ", "UTC");
    // The calls below leave out the current moment, so the expected year has to come from the real
    // clock. Only yyyy is filled in; a day in mid-June stays clear of the turn of the year in any
    // zone.
    const QString thisYear = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-06-15T12:00:00"));
    EXPECT_EQ(formatDayMonth(thisYear), QStringLiteral("15 June"));
    const QString lastYear =
        QDateTime::currentDateTimeUtc().addYears(-1).toString(QStringLiteral("yyyy-06-15T12:00:00"));
    EXPECT_EQ(formatDayMonth(lastYear), QStringLiteral("15 June ") + lastYear.left(4));
}

TEST_F(DateTextsTest, TheLocaleChoosesNamesAndOrder) {
    qputenv("TZ", "Europe/Rome");
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    EXPECT_EQ(formatDayMonth(QStringLiteral("2024-03-05T14:07:09"), at("2024-06-01T12:00:00Z")),
              QStringLiteral("5 marzo"));
    EXPECT_EQ(formatDayMonth(QStringLiteral("2024-03-05T14:07:09"), at("2025-06-01T12:00:00Z")),
              QStringLiteral("5 marzo 2024"));
    // Rome is one hour ahead of universal time in March, hence 15:07.
    EXPECT_EQ(formatDateTime(QStringLiteral("2024-03-05T14:07:09")), QStringLiteral("5 mar 2024, 15:07"));
}

// Only a valid date and time in the exact form "2024-03-05T14:07:09" is converted. A zone letter,
// a fraction of a second, a space for the T or an impossible date such as 30 February makes the
// input come back as it was.
TEST_F(DateTextsTest, TextsOfAnotherFormComeBackUnchanged) {
    for (const char* text :
         {"", "yesterday", "2024-03-05", "2024-03-05 14:07:09", "2024-03-05T14:07:09Z",
          "2024-03-05T14:07:09.123", "2024-02-30T10:00:00", "2024-03-05T25:00:00", "NOT-A-DATE"}) {
        const QString input = QString::fromLatin1(text);
        EXPECT_EQ(formatTimeOfDay(input), input) << text;
        EXPECT_EQ(formatDayMonth(input), input) << text;
        EXPECT_EQ(formatDateTime(input), input) << text;
    }
}

TEST(AudioDurationTest, WholeMillisecondsOfAFile) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString wav = scratch.filePath(QStringLiteral("output.wav"));
    // 24,001 samples at 16 per millisecond last 1500.06 ms; the extra sample shows that the result
    // is cut to whole milliseconds.
    ASSERT_TRUE(writeWAVFile(std::vector<float>(24'001, 0.1f), wav).ok());
    EXPECT_EQ(audioDurationMilliseconds(wav), 1500) << "24,001 samples at 16 kHz, truncated";

    const QString empty = scratch.filePath(QStringLiteral("empty.wav"));
    ASSERT_TRUE(writeWAVFile({}, empty).ok());
    EXPECT_EQ(audioDurationMilliseconds(empty), 0);

    const QString text = scratch.filePath(QStringLiteral("notes.wav"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not audio at all");
    // Closing flushes the buffered bytes, so the measurement below sees the text on disk.
    file.close();
    EXPECT_EQ(audioDurationMilliseconds(text), 0);
    // A missing file gives 0, just like an unreadable or an empty one, so callers can't tell these
    // apart by the result.
    EXPECT_EQ(audioDurationMilliseconds(scratch.filePath(QStringLiteral("absent.wav"))), 0);
}

} // namespace
