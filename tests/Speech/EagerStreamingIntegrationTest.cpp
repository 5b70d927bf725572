// Live on-device transcription of espeak-ng speech played into a microphone of this process's
// own on the test session's sound server: recorder, audio processor, eager transcriber and the
// whisper.cpp engine together. With PARLAVINETTO_WHISPER_MODEL (a trained whisper.cpp model
// file) the words must be recognised; otherwise the generated model runs the same path.

#include "Audio/Recorder.h"
#include "Audio/RecorderTestSupport.h"
#include "Platform/linux/PulseAudioBackend.h"
#include "Speech/EagerAudioStreamTranscriber.h"
#include "Speech/ax/AxWordOps.h"
#include "Speech/ax/PVAudioProcessor.h"
#include "Speech/ax/WhisperAxEngine.h"
#include "support/TestEnvironment.h"
#include "support/WhisperModelFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Returns what the tool prints, without surrounding white space. For load-module that is the index
// of the new module, which TearDown needs to unload it again. If the tool is missing, fails or
// takes longer than ten seconds, the result is normally an empty string rather than an error, so
// callers must check it.
QString pactl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Gives each test a microphone of its own: sound played into the sink named by feed comes out of
// the source named by microphone. Both names end in the process id, so test processes running at
// the same time on one sound server do not collide.
class EagerStreamingIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString id = QString::number(QCoreApplication::applicationPid());
        feed = QStringLiteral("eagerfeed_") + id;
        microphone = QStringLiteral("eagermic_") + id;
        sinkModule = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                            QStringLiteral("sink_name=") + feed});
        // The source is built on the sink's monitor, so the sink has to be loaded first.
        sourceModule = pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                              QStringLiteral("source_name=") + microphone,
                              QStringLiteral("master=") + feed + QStringLiteral(".monitor")});
        ASSERT_FALSE(sourceModule.isEmpty());
        // The device choice is written before the manager and recorder are created, so that
        // neither starts out on the default device. Both volume adjustments are switched off,
        // which leaves the level of the played speech alone.
        AudioSettings::useDefaultAudioDevice.write(false);
        AudioSettings::selectedDeviceID.write(microphone);
        RecorderSettings::adjustOutputVolume.write(false);
        RecorderSettings::adjustInputVolume.write(false);
        manager = std::make_unique<AudioManager>(backend);
        recorder = std::make_unique<Recorder>([] { return false; }, *manager, backend);
        // The device list may be filled only some time after construction, so it is polled instead
        // of being read once.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !manager->audioInputDevices().empty(); }));
    }
    void TearDown() override {
        // The recorder was built with a reference to the manager, so it has to go first. The
        // modules follow in reverse order of loading, because the source still reads from the
        // sink's monitor.
        recorder.reset();
        manager.reset();
        pactl({QStringLiteral("unload-module"), sourceModule});
        pactl({QStringLiteral("unload-module"), sinkModule});
    }

    std::shared_ptr<PulseAudioBackend> backend = std::make_shared<PulseAudioBackend>();
    std::unique_ptr<AudioManager> manager;
    std::unique_ptr<Recorder> recorder;
    QString feed;
    QString microphone;
    QString sinkModule;
    QString sourceModule;
};

TEST_F(EagerStreamingIntegrationTest, StreamsConfirmedAndHypothesisTextWhileSpeechIsRecorded) {
    const QString speech = QDir::homePath() + QStringLiteral("/eager-speech.wav");
    QProcess espeak;
    espeak.start(
        QStringLiteral("espeak-ng"),
        {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("150"),
         QStringLiteral("-w"), speech,
         QStringLiteral("the quick brown fox jumps over the lazy dog and runs far away into the woods")});
    // A program that cannot be started also makes waitForFinished return false, so a machine
    // without it skips the test instead of failing it.
    if (!espeak.waitForFinished(20000) || espeak.exitCode() != 0) {
        GTEST_SKIP() << "espeak-ng is not available";
    }

    const QString folder = QDir::homePath() + QStringLiteral("/eager-model");
    QDir().mkpath(folder);
    const QByteArray trained = qgetenv("PARLAVINETTO_WHISPER_MODEL");
    if (!trained.isEmpty()) {
        // QFile::link does not replace an existing file, so the model folder must not already hold
        // a ggml-model.bin when the test starts.
        ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(trained), folder + QStringLiteral("/ggml-model.bin")));
    } else {
        ASSERT_TRUE(WhisperModelFixture::write(folder + QStringLiteral("/ggml-model.bin")));
    }
    AxEngineSettings settings;
    settings.modelFolder = folder;
    settings.load = true;
    auto engine = WhisperAxEngine::create(settings);
    ASSERT_TRUE(engine) << engine.error().toStdString();

    AxDecodingOptions options;
    options.language = QStringLiteral("en");
    options.wordTimestamps = true;
    // The processor gets a plain pointer to a recorder that the fixture owns. This is sound
    // because the test's locals are destroyed before TearDown resets the recorder.
    auto processor = std::make_shared<PVAudioProcessor>(recorder.get(), StreamType::microphone);
    std::mutex mutex;
    std::vector<EagerAudioStreamTranscriber::State> seen;
    auto transcriber =
        std::make_shared<EagerAudioStreamTranscriber>(processor, engine.value(), options, 2, 0.3f, 20, true,
                                                      [&](const EagerAudioStreamTranscriber::State& before,
                                                          const EagerAudioStreamTranscriber::State& after) {
                                                          // The callback also runs for changes to other parts
                                                          // of the state. Only those that alter the buffer
                                                          // size or one of the two texts are kept, under the
                                                          // lock that the test takes again when it copies the
                                                          // list.
                                                          if (before.lastBufferSize != after.lastBufferSize ||
                                                              before.hypothesisText != after.hypothesisText ||
                                                              before.confirmedText != after.confirmedText) {
                                                              std::lock_guard lock(mutex);
                                                              seen.push_back(after);
                                                          }
                                                      });

    ASSERT_TRUE(recorder->startRecording());
    std::atomic<bool> finished = false;
    // startStreaming keeps its thread until streaming is stopped, so it gets one of its own while
    // this thread plays the speech. The flag is set after it returns, which lets the test wait for
    // the end with a time limit.
    std::thread loop([&] {
        EXPECT_TRUE(transcriber->startStreaming());
        finished = true;
    });
    // A condition that is never true turns waitUntil into a plain pause. These 300 ms record quiet
    // before the speech, and the energy check further down relies on that contrast.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + feed, speech});
    ASSERT_TRUE(player.waitForStarted());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return player.state() == QProcess::NotRunning; },
                                           std::chrono::seconds(30)));
    // Passes run while the speech plays; give the last ones time to agree.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(2500));
    transcriber->stopStreaming();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return finished.load(); }, std::chrono::seconds(60)));
    loop.join();

    // The streaming thread has been joined by now, so it can no longer change the state while it
    // is examined.
    const auto state = transcriber->state();
    EXPECT_FALSE(state.bufferEnergy.empty());
    EXPECT_TRUE(std::any_of(state.bufferEnergy.begin(), state.bufferEnergy.end(), [](float e) {
        return e > 0.3f;
    })) << "speech stands out of the quiet before it";
    std::vector<EagerAudioStreamTranscriber::State> published;
    {
        std::lock_guard lock(mutex);
        published = seen;
    }
    const auto passes = std::count_if(published.begin(), published.end(),
                                      [&](const auto& s) { return s.lastBufferSize > 0; });
    EXPECT_GE(passes, 2) << "passes ran over the growing recording while it was made";
    EXPECT_FALSE(state.eagerResults.empty());
    const AxResult final = AxWordOps::mergeResults(state.eagerResults, state.confirmedWords);
    // The generated model only shows that the path runs, as its output is not real speech
    // recognition. Expectations about words therefore apply only when a trained model was
    // supplied, and even then one word of the sentence is enough.
    if (!trained.isEmpty()) {
        EXPECT_TRUE(std::any_of(published.begin(), published.end(),
                                [](const auto& s) { return !s.hypothesisText.isEmpty(); }));
        EXPECT_FALSE(state.confirmedText.isEmpty());
        EXPECT_TRUE(AxWordOps::normalizedWord(final.text).contains(QStringLiteral("fox")))
            << final.text.toStdString();
    }
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !processor->recordedSamples().empty(); }));
}

} // namespace
