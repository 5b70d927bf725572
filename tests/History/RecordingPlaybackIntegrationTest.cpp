// Playback of real recordings through the test session's sound server.

#include "History/HistoryManager.h"
#include "History/RecordingPlayer.h"
#include "Views/History/HistoryDetailView.h"
#include "Views/History/RecordingAudioPlayerBar.h"
#include "support/RecordingFolders.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

QString toneFile(double seconds) {
    return QDir(RecordingFolders::make({1, QStringLiteral("tone"), {}, {}, {}, seconds}))
        .filePath(QStringLiteral("output.wav"));
}

TEST(RecordingPlayback, PlaysPausesSeeksAndEnds) {
    RecordingPlayer player;
    ASSERT_TRUE(player.open(toneFile(3.0)).ok());
    EXPECT_DOUBLE_EQ(player.duration(), 3.0);
    ASSERT_TRUE(player.play().ok());
    // Sound starts some time after play() returns, so the test waits for the clock to move instead
    // of sleeping for a fixed time.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return player.currentTime() > 0.2; }));
    EXPECT_TRUE(player.isPlaying());

    player.pause();
    EXPECT_FALSE(player.isPlaying());
    const double paused = player.currentTime();
    // The condition never holds, so this simply lets 200 ms pass. A clock that kept running after
    // pause() would show below.
    TestEnvironment::waitUntil([] { return false; }, 200ms);
    EXPECT_DOUBLE_EQ(player.currentTime(), paused);

    // Seeking while paused moves the clock at once. Only half a second then remains to be played,
    // well within the limit of 5000 ms.
    ASSERT_TRUE(player.setCurrentTime(2.5).ok());
    EXPECT_DOUBLE_EQ(player.currentTime(), 2.5);
    ASSERT_TRUE(player.play().ok());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !player.isPlaying(); }, 5000ms));
    // At the end the clock rests on the full duration and does not jump back to 0.
    EXPECT_DOUBLE_EQ(player.currentTime(), 3.0);

    // Played to the end, playing again starts from the beginning.
    ASSERT_TRUE(player.play().ok());
    // Playback is already running, so the time may be a little above 0. It only has to be far from
    // the 3.0 it ended on.
    EXPECT_LT(player.currentTime(), 1.0);
    player.stop();
}

TEST(RecordingPlayback, SeekingWhilePlayingGoesOnFromThere) {
    RecordingPlayer player;
    ASSERT_TRUE(player.open(toneFile(6.0)).ok());
    ASSERT_TRUE(player.play().ok());
    ASSERT_TRUE(player.setCurrentTime(4.0).ok());
    EXPECT_TRUE(player.isPlaying());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return player.currentTime() > 4.1; }));
    // The bound lies below the length of 6.0, so a player that jumped to the end would fail.
    EXPECT_LT(player.currentTime(), 5.5);
}

TEST(RecordingPlayback, AFileThatCannotBeOpenedShowsAnErrorNotPlaying) {
    const QString folder = RecordingFolders::make({5, QStringLiteral("broken audio")});
    QFile audio(QDir(folder).filePath(QStringLiteral("output.wav")));
    // The valid audio is replaced by text, so the file exists but cannot be decoded. The folder
    // made below covers the other case, no audio file at all.
    ASSERT_TRUE(audio.open(QIODevice::WriteOnly | QIODevice::Truncate));
    audio.write("not a sound file at all");
    audio.close();
    RecordingFolders::makeBroken(4, RecordingFolders::Broken::withoutAudio);

    HistoryManager history;
    history.loadRecordings();
    HistoryDetailView detail({[](QWidget*, const QString&, const QString&) { return false; },
                              [](QWidget*, const QString&, const QString&) {},
                              [](const QString&) { return true; }});
    // A child widget counts as visible only once its window is shown, so isVisible() on the error
    // label would fail without this.
    detail.show();
    // One view takes each recording in turn, so the error has to be right after a change of
    // recording too.
    for (const Recording& recording : history.recordings()) {
        detail.setRecording(recording);
        QTest::mouseClick(detail.playerBar()->playButton(), Qt::LeftButton);
        // Nothing is waited for: the failure must be known by the time the click returns.
        EXPECT_FALSE(detail.playbackActive()) << recording.folderURL.toStdString();
        EXPECT_TRUE(detail.playbackError()->isVisible());
        EXPECT_TRUE(
            detail.playbackError()->text().startsWith(QStringLiteral("This recording cannot be played")));
        EXPECT_FALSE(detail.playerBar()->playButton()->accessibleName() == QStringLiteral("Pause"));
    }
}

TEST(RecordingPlayback, TheDetailsClockFollowsThePlayer) {
    HistoryManager history;
    // The recording has to be on disk before loadRecordings() reads the folder.
    toneFile(2.0);
    history.loadRecordings();
    HistoryDetailView detail({[](QWidget*, const QString&, const QString&) { return false; },
                              [](QWidget*, const QString&, const QString&) {},
                              [](const QString&) { return true; }});
    detail.show();
    detail.setRecording(history.recordings().front());
    QTest::mouseClick(detail.playerBar()->playButton(), Qt::LeftButton);
    EXPECT_TRUE(detail.playbackActive());
    EXPECT_EQ(detail.playerBar()->playButton()->accessibleName(), QStringLiteral("Pause"));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return detail.playbackTime() > 0.2; }));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !detail.playbackActive(); }, 5000ms));
    // The view keeps the end position after playback stops, and 2.0 seconds are shown as 00:02.
    EXPECT_DOUBLE_EQ(detail.playbackTime(), 2.0);
    EXPECT_EQ(detail.playerBar()->elapsedText(), QStringLiteral("00:02"));
}

} // namespace
