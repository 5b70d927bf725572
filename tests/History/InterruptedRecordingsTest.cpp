// Recordings an earlier run left unfinished, completed at start-up.

#include "History/InterruptedRecordings.h"

#include "Core/AudioDuration.h"
#include "Foundation/JsonFile.h"
#include "History/HistoryManager.h"
#include "support/RecordingFolders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty bytes. The test compares the contents before and
// after a call.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString metaOf(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("meta.json"));
}

// A folder as a run cut off while recording leaves it: audio, and meta.json still "recording".
QString cutOff(qint64 seconds, double audioSeconds) {
    // make() lays down a finished recording, so its meta.json is read back and altered into the
    // state of an unfinished one.
    const QString folder = RecordingFolders::make({seconds, QString(), {}, {}, {}, audioSeconds});
    RecordingMetadata metadata = RecordingMetadata::fromJson(readJsonFile(metaOf(folder)).value());
    // With the duration at 0, a right value later can only have come from the audio.
    metadata.duration = 0;
    metadata.modeName = QStringLiteral("Notes");
    metadata.state = RecordingMetadata::recordingState;
    EXPECT_TRUE(metadata.write(metaOf(folder)));
    QFile::remove(QDir(folder).filePath(QStringLiteral("result.txt")));
    return folder;
}

TEST(InterruptedRecordings, AreCompletedFromTheirAudioAndOthersAreLeftAlone) {
    // The result is compared as a whole set, so folders from other tests must be gone first.
    QDir(RecordingFolders::recordingsFolder()).removeRecursively();
    const QString interrupted = cutOff(1700000100, 2.5);
    const QString withoutAudio = cutOff(1700000150, 0);
    const QString finished = RecordingFolders::make({1700000200, QStringLiteral("Done.")});
    // Its stamp equals the limit passed to complete() below, which shows that the limit itself is
    // excluded: 1700000150 is completed, 1700000300 is not.
    const QString ofThisRun = cutOff(1700000300, 1.0);
    const QString broken = RecordingFolders::makeBroken(1700000050, RecordingFolders::Broken::invalidJson);
    const QByteArray finishedBytes = readFile(metaOf(finished));
    const QByteArray ofThisRunBytes = readFile(metaOf(ofThisRun));
    const QByteArray brokenBytes = readFile(metaOf(broken));

    const QStringList completed =
        InterruptedRecordings::complete(RecordingFolders::recordingsFolder(), 1700000300);

    // Compared as sets, so the order of the returned folders does not matter.
    EXPECT_EQ(QSet<QString>(completed.begin(), completed.end()), (QSet<QString>{interrupted, withoutAudio}));
    const auto recording = HistoryManager::loadRecording(interrupted);
    ASSERT_TRUE(recording);
    // 2.5 seconds of audio become 2500 milliseconds.
    EXPECT_EQ(recording->metadata.duration, 2500);
    EXPECT_FALSE(recording->metadata.state) << "finished now: no longer recording";
    EXPECT_EQ(recording->metadata.modeName, QStringLiteral("Notes")) << "what was known is kept";
    EXPECT_TRUE(recording->hasAudio) << "ready to be processed again";
    // Without audio there is nothing to measure. The recording is still completed and keeps a
    // duration of 0.
    EXPECT_EQ(HistoryManager::loadRecording(withoutAudio)->metadata.duration, 0);
    EXPECT_EQ(readFile(metaOf(finished)), finishedBytes);
    EXPECT_EQ(readFile(metaOf(ofThisRun)), ofThisRunBytes) << "a recording of this run is not touched";
    EXPECT_EQ(readFile(metaOf(broken)), brokenBytes);

    // The first call cleared the state, so a second one with the same limit finds nothing left to
    // complete.
    EXPECT_TRUE(InterruptedRecordings::complete(RecordingFolders::recordingsFolder(), 1700000300).isEmpty())
        << "once only";
}

} // namespace
