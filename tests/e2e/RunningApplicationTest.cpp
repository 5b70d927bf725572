// The real application under the session's display, status area and sound server: a second
// start hands URLs and files to the running instance, the settings open, a dictation toggled by
// URL runs with the status image following it, and a WAV file given by path is transcribed
// into its result files.

#include "Core/AppFolders.h"
#include "Core/AppSwitches.h"
#include "Core/WavEncoding.h"
#include "Models/ModelManager.h"
#include "support/DictationRig.h"
#include "support/RunningApp.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

QString prefixed(const QString& line) {
    return QStringLiteral("[parlavinetto] ") + line;
}

QStringList finishedRecordings() {
    QStringList folders;
    const auto recordings = appSubfolderURL(QStringLiteral("recordings"));
    if (!recordings) {
        return folders;
    }
    for (const QString& name : QDir(recordings.value()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir folder(QDir(recordings.value()).filePath(name));
        if (QFile::exists(folder.filePath(QStringLiteral("result.txt"))) &&
            QFile::exists(folder.filePath(QStringLiteral("meta.json")))) {
            folders << folder.path();
        }
    }
    return folders;
}

bool windowNamed(const QString& name) {
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--name"), QStringLiteral("^") + name + u'$'});
    return search.waitForFinished(5000) && search.exitCode() == 0 && !search.readAll().trimmed().isEmpty();
}

TEST(RunningApplication, URLsAndFilesReachTheRunningInstance) {
    AppSwitches::completedOnboarding.write(true);
    const auto small = ModelManager().getVoiceModel(QStringLiteral("small"));
    ASSERT_TRUE(small);
    ASSERT_TRUE(DictationRig::installWhisperModel(*small));

    RunningApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForLine(prefixed(QStringLiteral("Launch finished")), 60s))
        << app.output().toStdString();
    EXPECT_FALSE(app.output().contains(QStringLiteral("No status area is running")));

    EXPECT_EQ(app.runAgain({QStringLiteral("parlavinetto://settings")}), 0);
    EXPECT_TRUE(app.waitForLine(QStringLiteral("INFO: Deeplink: Opening settings"), 20s) ||
                app.waitForLine(prefixed(QStringLiteral("Deeplink: Opening settings")), 1s))
        << app.output().toStdString();
    EXPECT_TRUE(TestEnvironment::waitUntil([] { return windowNamed(QStringLiteral("Settings")); }, 20s));

    // Toggled by URL: the model loads, it records, and a second URL stops it.
    EXPECT_EQ(app.runAgain({QStringLiteral("parlavinetto://record")}), 0);
    ASSERT_TRUE(app.waitForSequence({prefixed(QStringLiteral("Deeplink: Toggling record")),
                                     prefixed(QStringLiteral("Status image IconLoading")),
                                     prefixed(QStringLiteral("Status image IconRecording"))},
                                    120s))
        << app.output().toStdString();
    TestEnvironment::waitUntil([] { return false; }, 1500ms);
    EXPECT_EQ(app.runAgain({QStringLiteral("parlavinetto://record")}), 0);
    ASSERT_TRUE(app.waitForSequence({prefixed(QStringLiteral("Status image IconRecording")),
                                     prefixed(QStringLiteral("Status image IconWorking")),
                                     prefixed(QStringLiteral("Status image IconComplete"))},
                                    300s))
        << app.output().toStdString();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return finishedRecordings().size() == 1; }, 30s));

    // A WAV file named by a path relative to the second start's folder.
    const QString audio =
        DictationRig::writeAudioFile(SpeechSamples::tone(1.0, 440.0, 0.3f), QStringLiteral("talk.wav"));
    ASSERT_FALSE(audio.isEmpty());
    EXPECT_EQ(app.runAgain({QStringLiteral("talk.wav")}, TestEnvironment::home()), 0);
    EXPECT_TRUE(TestEnvironment::waitUntil([] { return finishedRecordings().size() == 2; }, 300s))
        << app.output().toStdString();
    EXPECT_TRUE(app.isRunning());
}

} // namespace
