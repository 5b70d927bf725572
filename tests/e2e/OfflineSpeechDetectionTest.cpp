// A first start on an empty home of a machine without network: the speech-detection model that
// ships with the program is put in place, no download alert greets the user, and with speech
// trimming on a dictation is trimmed to its speech. The idle program has not loaded the
// speech-detection library; the first trimmed dictation loads it.

#include "App/WhisperState.h"
#include "Core/AppFolders.h"
#include "support/DesktopSession.h"
#include "support/DictationRig.h"
#include "support/RunningApp.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using DesktopSession::appLine;

// The samples the last dictation trimmed away, from its log line; -1 without one.
qint64 lastTrimmedSamples(const QString& output) {
    static const QRegularExpression trimmed(QStringLiteral("Trimmed (-?\\d+) samples"));
    qint64 samples = -1;
    for (auto match = trimmed.globalMatch(output); match.hasNext();) {
        samples = match.next().captured(1).toLongLong();
    }
    return samples;
}

bool mapsOnnxRuntime(qint64 processId) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(processId));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libonnxruntime");
}

TEST(OfflineSpeechDetection, AFirstOfflineStartShowsNoAlertAndTrimsWithTheInstalledModel) {
    ASSERT_TRUE(DesktopSession::prepareHomeForDictation());
    WhisperStateSettings::enableTurboProcessing.write(true);
    const QString speech = DictationRig::writeAudioFile(
        SpeechSamples::padded(SpeechSamples::spoken(QStringLiteral("testing the speech detector")), 1.0, 1.5),
        QStringLiteral("speech.wav"));
    const QString installedModel =
        QDir(applicationSupportFolderURL()).filePath(QStringLiteral("vad-v1.onnx"));
    QFile::remove(installedModel);
    const auto finished = DesktopSession::finishedRecordings().size();

    RunningApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForLine(appLine(QStringLiteral("Launch finished")), 60s))
        << app.output().toStdString();
    EXPECT_TRUE(QFileInfo(installedModel).size() > 1'000'000) << "the program's own copy is in place";
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return app.output().contains(QStringLiteral("Updating to default device")); }, 30s))
        << app.output().toStdString();
    EXPECT_FALSE(mapsOnnxRuntime(app.processId())) << "the idle program carries no speech detection";

    ASSERT_TRUE(DesktopSession::pressKeys(QStringLiteral("ctrl+alt+space")));
    ASSERT_TRUE(app.waitForSequence({appLine(QStringLiteral("Status image IconLoading")),
                                     appLine(QStringLiteral("Status image IconRecording"))},
                                    120s))
        << app.output().toStdString();
    ASSERT_TRUE(DesktopSession::playIntoMicrophone(speech));
    ASSERT_TRUE(DesktopSession::pressKeys(QStringLiteral("ctrl+alt+space")));
    ASSERT_TRUE(app.waitForSequence({appLine(QStringLiteral("Status image IconWorking")),
                                     appLine(QStringLiteral("Status image IconComplete"))},
                                    300s))
        << app.output().toStdString();

    const QString output = app.output();
    EXPECT_GT(lastTrimmedSamples(output), 16000) << "the silence around the speech is cut away";
    EXPECT_TRUE(mapsOnnxRuntime(app.processId()));
    EXPECT_FALSE(output.contains(appLine(QStringLiteral("Alert:")))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Error downloading"))) << output.toStdString();
    EXPECT_EQ(DesktopSession::finishedRecordings().size(), finished + 1);
}

} // namespace
