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

TEST(TimeUtilitiesTest, CurrentTimeMillisIsTheWallClock) {
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const std::int64_t now = currentTimeMillis();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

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

TEST(TimeUtilitiesTest, PlaybackTimesDropWholeHours) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "00:00"}, {65'000, "01:05"}, {599'999, "09:59"}, {3'599'000, "59:59"}, {3'725'000, "02:05"},
    };
    for (const auto& [milliseconds, expected] : cases) {
        EXPECT_EQ(formatPlaybackTime(milliseconds).toStdString(), expected) << milliseconds;
    }
}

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
    QByteArray savedZone;
};

TEST_F(DateTextsTest, UniversalTimeShownInTheCurrentZone) {
    qputenv("TZ", "UTC");
    EXPECT_EQ(formatTimeOfDay(QStringLiteral("2024-03-05T14:07:09")), QStringLiteral("2:07 pm"));
    EXPECT_EQ(formatTimeOfDay(QStringLiteral("2024-03-05T00:30:00")), QStringLiteral("12:30 am"));
    EXPECT_EQ(formatDayMonth(QStringLiteral("2024-03-05T14:07:09")), QStringLiteral("5 March"));
    EXPECT_EQ(formatDateTime(QStringLiteral("2024-03-05T14:07:09")).toStdString(),
              QStringLiteral("Mar 5, 2024, 2:07\u202FPM").toStdString());

    qputenv("TZ", "America/New_York");
    EXPECT_EQ(formatTimeOfDay(QStringLiteral("2024-03-05T14:07:09")), QStringLiteral("9:07 am"));
    EXPECT_EQ(formatDayMonth(QStringLiteral("2024-03-05T03:00:00")), QStringLiteral("4 March"))
        << "the day is the local one";
}

TEST_F(DateTextsTest, TheLocaleChoosesNamesAndOrder) {
    qputenv("TZ", "Europe/Rome");
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    EXPECT_EQ(formatDayMonth(QStringLiteral("2024-03-05T14:07:09")), QStringLiteral("5 marzo"));
    EXPECT_EQ(formatDateTime(QStringLiteral("2024-03-05T14:07:09")), QStringLiteral("5 mar 2024, 15:07"));
}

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
    ASSERT_TRUE(writeWAVFile(std::vector<float>(24'001, 0.1f), wav).ok());
    EXPECT_EQ(audioDurationMilliseconds(wav), 1500) << "24,001 samples at 16 kHz, truncated";

    const QString empty = scratch.filePath(QStringLiteral("empty.wav"));
    ASSERT_TRUE(writeWAVFile({}, empty).ok());
    EXPECT_EQ(audioDurationMilliseconds(empty), 0);

    const QString text = scratch.filePath(QStringLiteral("notes.wav"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not audio at all");
    file.close();
    EXPECT_EQ(audioDurationMilliseconds(text), 0);
    EXPECT_EQ(audioDurationMilliseconds(scratch.filePath(QStringLiteral("absent.wav"))), 0);
}

} // namespace
