// A recording as the history loads it from its folder.

#include "History/Recording.h"

#include "Core/WavEncoding.h"
#include "Foundation/Logging.h"
#include "support/RecordingSystemLog.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Only builds the paths. Neither file has to exist, which the audio tests rely on.
struct Folder {
    QString path;
    QString meta() const { return QDir(path).filePath(QStringLiteral("meta.json")); }
    QString audio() const { return QDir(path).filePath(QStringLiteral("output.wav")); }
};

// Calls with the same name overwrite the same meta.json, since opening for writing truncates it.
// The file is closed when the function returns, so a Recording made afterwards reads the whole
// content.
Folder folderWithMeta(const QByteArray& content, const QString& name = QStringLiteral("1700000000")) {
    Folder folder{QDir(TestEnvironment::home()).filePath(QStringLiteral("recordings/") + name)};
    QDir().mkpath(folder.path);
    QFile file(folder.meta());
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return folder;
}

} // namespace

TEST(RecordingTest, DurationTextsComeFromTheMetadata) {
    struct Case {
        qint64 milliseconds;
        const char* text;
    };
    // Each number is padded to two places with a space, and fractions of a second are dropped:
    // 5300 gives " 5s" and 59999 gives "59s", not a minute. 3723000 is 3600 + 120 + 3 seconds, so
    // " 1h  2m  3s". Units above the largest one needed are left out, but lower ones stay even at
    // zero, as in "10m  0s".
    const std::vector<Case> cases = {{5300, " 5s"},  {65000, " 1m  5s"},  {3723000, " 1h  2m  3s"},
                                     {59999, "59s"}, {600000, "10m  0s"}, {0, " 0s"}};
    for (const Case& c : cases) {
        // arg() replaces both places marked %1, so the two durations get the same value.
        const Folder folder = folderWithMeta(
            QStringLiteral(R"({"duration": %1, "processingTime": %1})").arg(c.milliseconds).toUtf8());
        const Recording recording(folder.path, folder.meta(), folder.audio());
        EXPECT_EQ(recording.durationString, QString::fromLatin1(c.text)) << c.milliseconds;
        EXPECT_EQ(recording.processingTimeString, QString::fromLatin1(c.text)) << c.milliseconds;
    }
}

TEST(RecordingTest, EachLoadIsANewRecordOfTheSameFolder) {
    const Folder folder = folderWithMeta(R"({"datetime": "2024-03-05T14:07:09", "modelKey": "base"})");
    const Recording first(folder.path, folder.meta(), folder.audio());
    const Recording second(folder.path, folder.meta(), folder.audio());
    // The id is new on each load, so only folderURL can tell that two records are the same
    // recording.
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.folderURL, second.folderURL);
    EXPECT_EQ(first.metadata.modelKey, QStringLiteral("base"));
    EXPECT_FALSE(first.datetimeISOString.isEmpty());
    // The text is reformatted on loading, not copied from the file.
    EXPECT_NE(first.datetimeISOString, QStringLiteral("2024-03-05T14:07:09"));
    EXPECT_TRUE(first.dateString.contains(u'5'));
    // Only the minutes are compared, so a shift by whole hours between time zones does not matter.
    EXPECT_TRUE(first.timeRangeString.contains(QStringLiteral(":07"))) << first.timeRangeString.toStdString();
}

TEST(RecordingTest, AMissingMetaFileGivesTheFallbackAndIsLogged) {
    auto systemLog = std::make_shared<RecordingSystemLog>();
    // The log has to be in place before the recording is made, because the constructor does the
    // reading and logs the failure.
    Logging::shared().setSystemLog(systemLog);
    const QString folder = QDir(TestEnvironment::home()).filePath(QStringLiteral("recordings/1700000001"));
    const Recording recording(folder, QDir(folder).filePath(QStringLiteral("meta.json")),
                              QDir(folder).filePath(QStringLiteral("output.wav")));
    // Taken out before the checks, so that a failing ASSERT cannot leave this log installed for
    // later tests.
    Logging::shared().setSystemLog(nullptr);

    // The folder was never created, so meta.json cannot be read. The fallback names a real model,
    // unlike the empty texts that unreadable JSON gives in the next test.
    EXPECT_EQ(recording.metadata.modelKey, QStringLiteral("small"));
    EXPECT_EQ(recording.metadata.modelName, QStringLiteral("Standard"));
    EXPECT_EQ(recording.metadata.languageSelected, QStringLiteral("en"));
    EXPECT_EQ(recording.metadata.languageModelName, QString());
    EXPECT_EQ(recording.metadata.modeName, QString());
    EXPECT_FALSE(recording.metadata.llmResult);
    EXPECT_FALSE(recording.metadata.datetime.isEmpty());
    // The fallback has a datetime, yet the display texts stay empty. A file that was read would
    // give at least " 0s".
    EXPECT_TRUE(recording.durationString.isEmpty());
    EXPECT_TRUE(recording.dateString.isEmpty());
    ASSERT_FALSE(systemLog->entries().empty());
    EXPECT_TRUE(systemLog->entries().back().second.startsWith(QStringLiteral("Error parsing metadata: ")));
}

TEST(RecordingTest, UnreadableJsonAndEmptyObjectsTakeTheReadersDefaults) {
    // These files exist and can be read, so all three take the reader's defaults and not the
    // fallback for a missing file.
    for (const QByteArray& content : {QByteArray("{}"), QByteArray("not json"), QByteArray("[1, 2]")}) {
        const Folder folder = folderWithMeta(content);
        const Recording recording(folder.path, folder.meta(), folder.audio());
        EXPECT_EQ(recording.durationString, QStringLiteral(" 0s")) << content.toStdString();
        EXPECT_TRUE(recording.datetimeISOString.isEmpty());
        EXPECT_TRUE(recording.dateString.isEmpty());
        EXPECT_TRUE(recording.timeRangeString.isEmpty());
        EXPECT_EQ(recording.metadata.modelKey, QString());
        EXPECT_EQ(recording.metadata.modeName, QString());
    }
}

TEST(RecordingTest, ARecordingWhoseAudioCouldNotBeSavedHasNoAudio) {
    struct Case {
        const char* name;
        std::optional<QByteArray> audio;
        bool hasAudio;
    };
    const std::vector<Case> cases = {
        {"no audio file", std::nullopt, false},
        {"a header without samples", createWAVData({}), false},
        {"an empty file", QByteArray(), false},
        {"a second of audio", createWAVData(std::vector<float>(16000, 0.25f)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, so no audio left by another case is found. The
        // metadata is the same throughout, which means hasAudio can only come from the audio file.
        const Folder folder = folderWithMeta(R"({"duration": 1000})", QString::fromLatin1(c.name));
        // No value means that no file is created, while an empty QByteArray creates a file of
        // length 0.
        if (c.audio) {
            // The file is closed at the end of this block, before the recording looks at it.
            QFile file(folder.audio());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*c.audio);
        }
        const Recording recording(folder.path, folder.meta(), folder.audio());
        EXPECT_EQ(recording.hasAudio, c.hasAudio);
    }
}
