// A dictation in a mode of the `ax` engine with live output: espeak-ng speech played into the test
// session's sound server is recorded from its virtual microphone, the engine's stream transcribers
// (whisper.cpp under the generated test model, or the trained model file named by
// PARLAVINETTO_WHISPER_MODEL) publish segments while it plays, and the stop delivers the final
// text made of the confirmed segments and the transcribed tail.

#include "Audio/AudioManager.h"
#include "Audio/Recorder.h"
#include "Core/AppEvents.h"
#include "Core/NotificationCenter.h"
#include "Models/Model.h"
#include "Platform/linux/PulseAudioBackend.h"
#include "Speech/ax/WhisperAxEngine.h"
#include "Speech/ax/WhisperAxStreamTranscriber.h"
#include "support/DictationRig.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"
#include "support/WhisperModelFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <iostream>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>

namespace {

// A file that cannot be opened gives the same empty array as an empty file; the checks on the
// content then fail.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts a model file where the application looks for the small English ax model: the generated one,
// or a link to the trained one. The old entry is removed first because QFile::link does not
// replace an existing file. If that entry is a link, only the link goes, not the trained model
// behind it.
bool installAxModel(const QByteArray& trained) {
    const QString folder = Model::axSmallEn().localURL();
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/ggml-small.en.bin");
    QFile::remove(file);
    return trained.isEmpty() ? WhisperModelFixture::write(file)
                             : QFile::link(QString::fromLocal8Bit(trained), file);
}

// What one stream transcriber published, with whether the recording was still going on and
// whether the transcriber had been stopped.
struct Publication {
    // The state after the change. The two flags are sampled at the moment of publication, because
    // they could not be told afterwards.
    AxStreamTranscriberState state;
    bool whileRecording;
    bool afterStop;
};

// Passes both operations on and notes when the stop has returned.
class NotedTranscriber : public AxStreamTranscriber {
public:
    // The flag is shared with the publication callback, which is made before this wrapper, so it
    // stays valid for whichever of the two lives longer.
    NotedTranscriber(std::shared_ptr<AxStreamTranscriber> inner, std::shared_ptr<std::atomic<bool>> stopped)
        : inner_(std::move(inner)), stopped_(std::move(stopped)) {}
    Result<void, QString> startStreamTranscription() override { return inner_->startStreamTranscription(); }
    void stopStreamTranscription() override {
        // The flag is set only once the inner stop has returned, so what is published during the
        // stop does not count as published after it.
        inner_->stopStreamTranscription();
        *stopped_ = true;
    }

private:
    std::shared_ptr<AxStreamTranscriber> inner_;
    std::shared_ptr<std::atomic<bool>> stopped_;
};

// Joins the texts without a separator, for the printed summary only.
QString joined(const std::vector<AxTranscriptionSegment>& segments) {
    QString text;
    for (const auto& segment : segments) {
        text += segment.text;
    }
    return text;
}

} // namespace

TEST(AxStreamingIntegrationTest, LiveSegmentsWhileTheSpeechPlaysThenTheFinalText) {
    if (QStandardPaths::findExecutable(QStringLiteral("paplay")).isEmpty()) {
        GTEST_SKIP() << "paplay is not installed";
    }
    const std::vector<float> spoken = SpeechSamples::spoken(
        QStringLiteral("The quick brown fox jumps over the lazy dog. Then it runs far away into the "
                       "woods, and nobody sees it again until the next morning."));
    ASSERT_FALSE(spoken.empty()) << "espeak-ng failed";
    const QString speech = DictationRig::writeAudioFile(SpeechSamples::padded(spoken, 0.5, 0.5),
                                                        QStringLiteral("ax-speech.wav"));
    // Empty when the variable is not set. This decides three things below: which model is
    // installed, whether the probability threshold is lifted, and whether the recognised words are
    // checked.
    const QByteArray trained = qgetenv("PARLAVINETTO_WHISPER_MODEL");
    ASSERT_TRUE(installAxModel(trained));

    // The settings are written before the rig is built, so its audio manager starts with the
    // virtual microphone chosen. Both volume adjustments are off, so the recording does not touch
    // the session's levels.
    AudioSettings::useDefaultAudioDevice.write(false);
    AudioSettings::selectedDeviceID.write(QStringLiteral("virtmic"));
    RecorderSettings::adjustInputVolume.write(false);
    RecorderSettings::adjustOutputVolume.write(false);
    DictationRig rig(std::make_shared<PulseAudioBackend>());
    if (!rig.backend->recordingAllowed()) {
        GTEST_SKIP() << "no sound server in this session";
    }
    Mode mode;
    mode.voiceModelID = Model::axSmallEn().id;
    mode.realtimeOutput = true;
    mode.language = QStringLiteral("en");
    rig.modeManager->setMode(mode);

    // The callback may run on another thread than the test, hence an atomic flag for the recording
    // and a mutex for the two lists.
    std::atomic<bool> recording = false;
    std::mutex mutex;
    std::vector<Publication> microphone;
    std::vector<Publication> system;
    rig.whisperState->setAxEngineFactory(WhisperAxEngine::factory());
    // The transcribers the application makes, with their publications noted on the way.
    rig.whisperState->setStreamTranscriberFactory(
        [&, inner = WhisperAxStreamTranscriber::factory(*rig.recorder)](
            const std::shared_ptr<AxEngine>& engine, StreamType stream, const AxDecodingOptions& options,
            const AxStreamTranscriberSettings& settings,
            AxStreamStateCallback callback) -> std::shared_ptr<AxStreamTranscriber> {
            auto& noted = stream == StreamType::system ? system : microphone;
            auto stopped = std::make_shared<std::atomic<bool>>(false);
            // The generated model is improbable by construction: with the application's threshold
            // every decode would stop at its first token.
            AxDecodingOptions used = options;
            if (trained.isEmpty()) {
                // No log probability lies below minus infinity, so this check can no longer end a
                // decode. A trained model keeps the application's threshold.
                used.logProbThreshold = -std::numeric_limits<float>::infinity();
            }
            auto made = inner(engine, stream, used, settings,
                              [&, callback, stopped](const AxStreamTranscriberState& before,
                                                     const AxStreamTranscriberState& after) {
                                  {
                                      // The lock ends with this block, before the application's
                                      // callback runs, so that callback can take its time or cause
                                      // another publication without meeting a held mutex.
                                      std::lock_guard lock(mutex);
                                      noted.push_back({after, recording.load(), stopped->load()});
                                  }
                                  callback(before, after);
                              });
            // A transcriber that could not be made is passed on as null, not wrapped, so the
            // application still sees the failure.
            if (!made) {
                return nullptr;
            }
            return std::make_shared<NotedTranscriber>(made, stopped);
        });
    rig.settle();
    // The outcome of the wait is not checked here, because the assertion that follows says what is
    // missing.
    TestEnvironment::waitUntil([&] { return rig.audioManager->getSelectedDevice().has_value(); });
    ASSERT_TRUE(rig.audioManager->getSelectedDevice()) << "the virtual microphone is missing";

    int updates = 0;
    Observation observed =
        observeNotificationScoped(AppEvent::realtimeTextUpdate, [&](const QVariant&) { ++updates; });
    // The inner ASSERT_TRUE only leaves the lambda, while the outer one checks that the background
    // run itself ended. The engine check that follows therefore stops the test if the loading
    // failed.
    ASSERT_TRUE(rig.runInBackground([&] { ASSERT_TRUE(rig.whisperState->loadModel()); }));
    ASSERT_TRUE(rig.whisperState->hasAxEngine());
    // Set before the start, so that a publication made while the start is still returning counts
    // as live.
    recording = true;
    ASSERT_TRUE(rig.start());
    // Taken while the recording is active, to compare with the folder saved at the end.
    const QString folder = rig.recorder->activeRecordingFolderURL().value_or(QString());

    QProcess player;
    // The speech is played into the sink micfeed, not the default output, while the recorder
    // listens to virtmic.
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=micfeed"), speech});
    QStringList shownWhileRecording;
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] {
            // The latest text that is not empty is kept, so a live text cleared later does not
            // hide that one was shown.
            if (!rig.whisperState->realtimeText().isEmpty()) {
                shownWhileRecording = rig.whisperState->realtimeText();
            }
            return player.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(player.exitCode(), 0);
    // The passes that the end of the speech started finish before the stop.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(2500));
    if (!rig.whisperState->realtimeText().isEmpty()) {
        shownWhileRecording = rig.whisperState->realtimeText();
    }
    // Cleared before the stop, so that publications caused by the stopping itself are not taken
    // for live ones.
    recording = false;
    rig.whisperState->stopRecording();
    ASSERT_TRUE(rig.waitForCompletions(1, std::chrono::seconds(240)));
    // Gives a late publication the time to arrive; without the pause, the check for publications
    // after the stop could miss it.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(300));

    std::vector<Publication> published;
    {
        // The list is copied under the lock, so the checks below work on one that no longer
        // changes.
        std::lock_guard lock(mutex);
        published = microphone;
        EXPECT_TRUE(system.empty()) << "the mode records no system audio";
    }
    // The samples are counted at 16000 a second: 160000 of them make 10.0 seconds, and with the
    // tolerance of one second used below a confirmed segment may then end at 11.0 at the latest.
    const double recordedSeconds = double(rig.recorder->microphoneFloatData().size()) / 16000.0;
    ASSERT_FALSE(published.empty()) << "the microphone transcriber published nothing";
    EXPECT_TRUE(std::none_of(published.begin(), published.end(), [](const Publication& p) {
        return p.afterStop;
    })) << "nothing is published after the stop";
    const auto firstHypothesis = std::find_if(published.begin(), published.end(), [](const Publication& p) {
        return p.whileRecording && !p.state.unconfirmedSegments.empty();
    });
    ASSERT_NE(firstHypothesis, published.end()) << "unconfirmed segments are shown while streaming";
    for (size_t i = 0; i < published.size(); ++i) {
        const auto& state = published[i].state;
        for (const auto& segment : state.confirmedSegments) {
            EXPECT_GE(segment.start, 0.0f);
            EXPECT_LE(segment.end, recordedSeconds + 1.0) << "times count from the recording's start";
        }
        if (i > 0) {
            const auto& earlier = published[i - 1].state.confirmedSegments;
            // The sizes are compared first, and with an assertion that stops the test, because
            // std::equal reads as many elements from the later list as the earlier one has. Going
            // from A, B to A, B, C passes; going from A, B to A, C, D fails.
            ASSERT_GE(state.confirmedSegments.size(), earlier.size());
            EXPECT_TRUE(std::equal(earlier.begin(), earlier.end(), state.confirmedSegments.begin()))
                << "confirmed segments only grow";
        }
    }
    const auto& last = published.back().state;
    std::cout << "[ax stream] " << published.size() << " publications; confirmed: \""
              << joined(last.confirmedSegments).toStdString() << "\"; unconfirmed: \""
              << joined(last.unconfirmedSegments).toStdString()
              << "\"; shown while recording: " << shownWhileRecording.size() << " lines, " << updates
              << " updates\n";
    // The generated model may confirm nothing, so the live text is only demanded when at least one
    // segment was confirmed.
    if (!last.confirmedSegments.empty()) {
        EXPECT_FALSE(shownWhileRecording.isEmpty()) << "confirmed segments reach the live text";
        EXPECT_GT(updates, 0);
    }

    ASSERT_EQ(rig.lastSavedFolder(), folder);
    const QByteArray result = readFile(QDir(folder).filePath(QStringLiteral("result.txt")));
    const QByteArray metaBytes = readFile(QDir(folder).filePath(QStringLiteral("meta.json")));
    // With exceptions turned off, a missing or broken file gives a discarded value, which is not
    // an object and fails the next check instead of throwing.
    const auto meta = nlohmann::json::parse(metaBytes.begin(), metaBytes.end(), nullptr, false);
    ASSERT_TRUE(meta.is_object());
    EXPECT_EQ(meta["modelKey"], Model::axSmallEn().id.toStdString());
    EXPECT_EQ(rig.whisperState->resultText(), QString::fromUtf8(result));
    std::cout << "[ax stream] final text: \"" << result.toStdString() << "\"\n";
    // Only a trained model can be expected to recognise the sentence, so the word is looked for in
    // that case alone, whatever its capitals.
    if (!trained.isEmpty()) {
        EXPECT_FALSE(shownWhileRecording.isEmpty());
        EXPECT_TRUE(QString::fromUtf8(result).contains(QStringLiteral("fox"), Qt::CaseInsensitive))
            << result.toStdString();
    }
}
