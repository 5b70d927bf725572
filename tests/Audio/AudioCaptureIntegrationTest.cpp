// Against the private sound server of the test session, whose default output "speaker" has the
// monitor that is system audio. Microphones are made per test process (see the fixture).

#include "Audio/Recorder.h"
#include "Audio/RecorderTestSupport.h"
#include "Core/TimeUtilities.h"
#include "Platform/linux/PulseAudioBackend.h"
#include "support/TestEnvironment.h"
#include "support/TestSoundServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// Writes a sine tone as a 16-bit WAV file in the test home and returns its path. Tests in one
// process share that folder, so a repeated name replaces the earlier file.
QString writeTone(const QString& name, double frequency, double amplitude, double seconds, int rate,
                  int channels) {
    const QString path = TestEnvironment::home() + QLatin1Char('/') + name;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    const auto frames = size_t(seconds * rate);
    const auto samples = interleavedTone(frames, rate, unsigned(channels), frequency, amplitude);
    // Counts frames, not single values: 1.5 s at 48000 Hz in stereo is 72000 frames, taken from
    // 144000 interleaved floats.
    sf_writef_float(file, samples.data(), sf_count_t(frames));
    sf_close(file);
    return path;
}

// Blocks the calling thread without running the event loop, so no energy step or queued callback
// happens meanwhile. A program that fails to start, runs past the timeout, crashes or exits with
// another code than 0 gives false.
bool run(const QString& program, const QStringList& arguments, int timeoutMs = 20000) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// For load-module the output is the index of the new module; trimming the newline lets it be
// passed to unload-module as it is. A failed load prints nothing there, so an empty string means
// failure.
QString pactlOutput(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Plays a file into a sink while the event loop runs; energy steps go on meanwhile.
void playWhileStepping(Recorder& recorder, const QString& sink, const QString& file) {
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + sink, file});
    ASSERT_TRUE(player.waitForStarted());
    // The loop outlives this function by one pending step, so it owns its state.
    auto stepping = std::make_shared<bool>(true);
    // The function holds itself through a weak pointer. A shared one would form a cycle and keep
    // it alive for good.
    auto loop = std::make_shared<std::function<void()>>();
    *loop = [&recorder, stepping, weakLoop = std::weak_ptr<std::function<void()>>(loop)] {
        // Each finished step asks for the next. Once stepping is false or the function object is
        // gone, the pending step ends here and asks for nothing more.
        auto next = weakLoop.lock();
        if (*stepping && next) {
            recorder.updateEnergyChunks(*next);
        }
    };
    (*loop)();
    // Waiting through the event loop, not with waitForFinished, is what lets the energy steps go
    // on while the player runs.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return player.state() == QProcess::NotRunning; },
                                           std::chrono::seconds(20)));
    EXPECT_EQ(player.exitCode(), 0);
    // Gives the end of the tone time to come through the capture before the stepping stops.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    *stepping = false;
}

// Each test gets a null sink and a remapped source that reads the sink's monitor: what is played
// into feed is heard by microphone. The settings choose that microphone by name, and the recorder
// under test works on the real PulseAudio backend.
class AudioCaptureIntegrationTest : public ::testing::Test {
protected:
    // Tests run in parallel against one server: each process records from a microphone of its
    // own, fed by a sink of its own, so that no test hears another's tones.
    void SetUp() override {
        // Leftovers of earlier tests would spoil the count of recording folders.
        QDir(recordingsFolder()).removeRecursively();
        const QString id = QString::number(QCoreApplication::applicationPid());
        feed = QStringLiteral("feed_") + id;
        microphone = QStringLiteral("mic_") + id;
        loadMicrophone();
        ASSERT_FALSE(sourceModule.isEmpty());
        // The microphone is chosen explicitly because the server's default input is shared. Both
        // volume adjustments start switched off, so that levels are changed just in the tests that
        // ask for it.
        AudioSettings::useDefaultAudioDevice.write(false);
        AudioSettings::selectedDeviceID.write(microphone);
        RecorderSettings::adjustOutputVolume.write(false);
        RecorderSettings::adjustInputVolume.write(false);
        manager = std::make_unique<AudioManager>(backend);
        // The callbacks read the atomics at each call, so a test can switch system audio on or off
        // after the recorder has been built.
        recorder = std::make_unique<Recorder>([this] { return useSystemAudio.load(); }, *manager, backend,
                                              [this] { return currentTimeMillis() + clockOffset.load(); });
        // The device list is filled while the event loop runs, so the constructor returning does
        // not mean it is there.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !manager->audioInputDevices().empty(); }));
    }
    // The sink has to come first, since the source names its monitor as master. The names stay the
    // same at every call, so the selected device fits again after a server restart, while the
    // stored module indexes are replaced by the new ones.
    void loadMicrophone() {
        sinkModule = pactlOutput({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                  QStringLiteral("sink_name=") + feed});
        sourceModule = pactlOutput({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                                    QStringLiteral("source_name=") + microphone,
                                    QStringLiteral("master=") + feed + QStringLiteral(".monitor")});
    }

    void TearDown() override {
        // The recorder was built on a reference to the manager and has to go first. The modules
        // follow when this process no longer records from them, the source before the sink it
        // reads.
        recorder.reset();
        manager.reset();
        run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), sourceModule});
        run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), sinkModule});
    }

    // Record streams of this process still open at the server.
    static int ourStreams() {
        // The process id is part of the search text, so streams of tests running in parallel are
        // not counted.
        return int(pactlOutput({QStringLiteral("list"), QStringLiteral("source-outputs")})
                       .count(QStringLiteral("application.process.id = \"%1\"")
                                  .arg(QCoreApplication::applicationPid())));
    }

    static QString recordingsFolder() {
        return TestEnvironment::documentsFolder() + QStringLiteral("/parlavinetto/recordings");
    }

    // Stopping finishes through a callback, and the samples and the file are looked at after it.
    // The wait keeps the local flag alive until the callback has written to it.
    void stopAndWait() {
        bool stopped = false;
        recorder->stopRecording([&] { stopped = true; });
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return stopped; }));
    }

    std::shared_ptr<PulseAudioBackend> backend = std::make_shared<PulseAudioBackend>();
    std::unique_ptr<AudioManager> manager;
    std::unique_ptr<Recorder> recorder;
    std::atomic<bool> useSystemAudio = false;
    std::atomic<int64_t> clockOffset = 0;
    QString feed;
    QString microphone;
    // Module indexes as pactl printed them, kept for unloading in TearDown.
    QString sinkModule;
    QString sourceModule;
};

TEST_F(AudioCaptureIntegrationTest, RecordsAToneAt16kHzMonoThroughBothMicrophonePaths) {
    const QString tone = writeTone(QStringLiteral("tone.wav"), 440, 0.4, 1.5, 48000, 2);
    // Looks up the channel count the server reports for this test's microphone. If the source is
    // not listed the result is 0 and the assertion below stops the test.
    const auto microphoneChannels = [&] {
        const auto sources = backend->inputSources();
        for (const auto& source : sources.value()) {
            if (source.name == microphone) {
                return source.format.channels;
            }
        }
        return 0u;
    }();
    // With a single channel the level check would prove nothing. With two, adding the channels
    // would give a peak of 0.8, where averaging keeps 0.4.
    ASSERT_GT(microphoneChannels, 1u) << "the tone reaches the microphone on more than one channel";
    // Both paths average the source's channels, so the tone keeps its level.
    constexpr float expectedPeak = 0.4f;
    for (const bool useAudioEngine : {true, false}) {
        SCOPED_TRACE(useAudioEngine ? "direct input" : "capture session");
        // The setting selects the capture path, so the same expectations run against both.
        RecorderSettings::useAudioEngine.write(useAudioEngine);
        QElapsedTimer elapsed;
        elapsed.start();
        ASSERT_TRUE(recorder->startRecording());
        playWhileStepping(*recorder, feed, tone);
        const auto steppedMs = elapsed.elapsed();
        stopAndWait();

        const auto samples = recorder->microphoneFloatData();
        // The tone lasts 1.5 s, which is 24000 samples at 16 kHz; more than one second of them
        // must have arrived.
        ASSERT_GT(samples.size(), 16000u);
        std::vector<float> loud;
        for (const float value : samples) {
            // Drops the exact zeros before the tone. After the first other value zeros are kept
            // too, since a sine passes through zero and removing those would shift its frequency.
            if (std::fabs(value) > 0.0f || !loud.empty()) {
                loud.push_back(value);
            }
        }
        // One second from inside the tone: the first 2000 samples (0.125 s) are left out so that
        // its onset does not disturb the measurement, and 18000 is still before its end at 24000.
        const std::vector<float> middle(loud.begin() + 2000, loud.begin() + 18000);
        EXPECT_NEAR(estimatedFrequency(middle, 16000), 440, 5);
        EXPECT_NEAR(peakOf(middle), expectedPeak, 0.03f);

        const auto& chunks = recorder->microphoneEnergyChunks();
        // About one chunk is expected for every 50 ms of stepping, with 40 % allowed either way:
        // after 2000 ms, between 24 and 56 chunks.
        EXPECT_NEAR(double(chunks.size()), double(steppedMs) / 50.0, double(steppedMs) / 50.0 * 0.4);
        // The mean absolute value of a sine is its peak times 2/pi, here 0.4 * 0.637 = 0.255.
        const float expectedEnergy = expectedPeak * 2.0f / float(M_PI);
        // The typical step while the tone plays: a busy machine can deliver a step late, so a
        // single extreme step says little about the level.
        std::vector<float> toneEnergies;
        for (const auto& chunk : chunks) {
            // Half the expected energy, about 0.127, separates the steps with tone from the silent
            // ones before and after it.
            if (chunk.energy > expectedEnergy / 2) {
                toneEnergies.push_back(chunk.energy);
            }
        }
        ASSERT_FALSE(toneEnergies.empty());
        // Puts the median in its place without sorting the rest. The list must not be empty, hence
        // the assertion before it.
        std::nth_element(toneEnergies.begin(), toneEnergies.begin() + long(toneEnergies.size() / 2),
                         toneEnergies.end());
        EXPECT_NEAR(toneEnergies[toneEnergies.size() / 2], expectedEnergy, 0.03f);
        // System chunks keep pace with the microphone's even though this recording has no system
        // audio.
        EXPECT_EQ(recorder->systemEnergyChunks().size(), chunks.size());
    }
}

TEST_F(AudioCaptureIntegrationTest, WritesTheFileFromTheStartCheckpointsAndACompleteFinalFile) {
    RecorderSettings::useAudioEngine.write(true);
    ASSERT_TRUE(recorder->startRecording());
    // The path is known as soon as recording has started; the file itself may appear a little
    // later, so its existence is waited for.
    const auto wav = recorder->getWavFileURL();
    ASSERT_TRUE(wav);
    const QString tone = writeTone(QStringLiteral("tone.wav"), 300, 0.3, 1.0, 44100, 1);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return QFile::exists(*wav); })) << "there from the start";
    ASSERT_TRUE(run(QStringLiteral("paplay"), {QStringLiteral("--device=") + feed, tone}));
    // Checkpoints come every second while the tone plays.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return readMonoWav(*wav).size() > 14000u; }));
    const auto checkpoint = readMonoWav(*wav);
    ASSERT_TRUE(run(QStringLiteral("paplay"), {QStringLiteral("--device=") + feed, tone}));
    stopAndWait();
    const auto all = recorder->microphoneFloatData();
    // get() waits for the write to finish, so the file read below is the complete one and no
    // checkpoint.
    ASSERT_TRUE(recorder->writeWavFile(all).get().ok());
    int rate = 0;
    const auto final = readMonoWav(*wav, &rate);
    EXPECT_EQ(rate, 16000);
    EXPECT_EQ(final.size(), all.size());
    // The second tone adds another second, about 16000 samples, so the final file must be clearly
    // longer than the checkpoint read before it.
    EXPECT_GT(final.size(), checkpoint.size() + 14000);
}

// Everything that touches the default output is in this one test, so that nothing changes its
// volume while it is recorded.
TEST_F(AudioCaptureIntegrationTest, RecordsSystemAudioFromTheOutputMonitorAndMutesOnlyWithoutIt) {
    // Has to be set before startRecording, since the recording opens its system audio capture
    // there.
    useSystemAudio = true;
    RecorderSettings::useAudioEngine.write(true);
    const QString tone = writeTone(QStringLiteral("system.wav"), 1000, 0.5, 1.0, 48000, 2);
    ASSERT_TRUE(recorder->startRecording());
    ASSERT_TRUE(recorder->hasScreenRecorder());
    // Played into the shared speaker and not into feed: the tone belongs in the system samples,
    // and the microphone must stay silent.
    playWhileStepping(*recorder, QStringLiteral("speaker"), tone);
    stopAndWait();
    const auto system = recorder->systemFloatData();
    ASSERT_GT(system.size(), 14000u);
    std::vector<float> loud;
    for (const float value : system) {
        if (std::fabs(value) > 0.0f || !loud.empty()) {
            loud.push_back(value);
        }
    }
    ASSERT_GT(loud.size(), 12000u);
    // Skips the onset and stays inside the tone, which is 16000 samples long after conversion to
    // 16 kHz.
    const std::vector<float> middle(loud.begin() + 1000, loud.begin() + 12000);
    EXPECT_NEAR(estimatedFrequency(middle, 16000), 1000, 10);
    EXPECT_NEAR(peakOf(middle), 0.5f, 0.05f);
    EXPECT_LT(peakOf(recorder->microphoneFloatData()), 0.01f) << "nothing was played into the microphone";
    // The system capture exists just for the length of the recording.
    EXPECT_FALSE(recorder->hasScreenRecorder());

    // 0.3 is the saved value and 0.8 the later one, so reading 0.3 after the restore shows that
    // the saved volume came back. Full volume is set at the end for what follows.
    ASSERT_TRUE(manager->setOutputVolume(0.3f));
    manager->saveOutputVolume();
    ASSERT_TRUE(manager->setOutputVolume(0.8f));
    EXPECT_NEAR(backend->sinkVolume(QStringLiteral("speaker")).value(), 0.8f, 0.01f);
    manager->restoreOutputVolume();
    EXPECT_NEAR(backend->sinkVolume(QStringLiteral("speaker")).value(), 0.3f, 0.01f);
    ASSERT_TRUE(manager->setOutputVolume(1.0f));

    // Muting would silence the monitor this recording records: the output stays as it is.
    RecorderSettings::adjustOutputVolume.write(true);
    ASSERT_TRUE(recorder->startRecording());
    EXPECT_FALSE(backend->sinkMuted(QStringLiteral("speaker")).value());
    stopAndWait();

    // Asks the server through pactl and not through the backend, so the recorder's muting is
    // checked from outside the code that did it.
    const auto speakerMuted = [] {
        return pactlOutput({QStringLiteral("get-sink-mute"), QStringLiteral("speaker")})
            .contains(QStringLiteral("yes"));
    };
    useSystemAudio = false;
    // Both starting states are needed: an unmute after every recording would pass the second case
    // and fail the first.
    for (const bool mutedBefore : {false, true}) {
        SCOPED_TRACE(mutedBefore ? "muted by the user before" : "playing before");
        ASSERT_TRUE(backend->setSinkMuted(QStringLiteral("speaker"), mutedBefore));
        ASSERT_TRUE(recorder->startRecording());
        EXPECT_TRUE(speakerMuted());
        stopAndWait();
        EXPECT_EQ(speakerMuted(), mutedBefore) << "the output is as the user left it";
    }
    // The last pass ends with the speaker muted, and the speaker is shared with the other tests.
    ASSERT_TRUE(backend->setSinkMuted(QStringLiteral("speaker"), false));
}

TEST_F(AudioCaptureIntegrationTest, ListsInputsFollowsTheDefaultAndRoundTripsTheInputVolume) {
    const auto sources = backend->inputSources();
    ASSERT_TRUE(sources);
    bool hasVirtmic = false;
    for (const auto& source : sources.value()) {
        // Monitors are sources to the server as well, but they carry output sound and must not be
        // offered as microphones.
        EXPECT_FALSE(source.name.endsWith(QStringLiteral(".monitor"))) << source.name.toStdString();
        hasVirtmic = hasVirtmic || source.name == QStringLiteral("virtmic");
    }
    EXPECT_TRUE(hasVirtmic);
    EXPECT_EQ(backend->defaultSinkMonitorName(), QStringLiteral("speaker.monitor"));

    AudioSettings::useDefaultAudioDevice.write(true);
    // Starts from a choice that differs from the coming default, so that validation has something
    // to change.
    AudioSettings::selectedDeviceID.write(QStringLiteral("virtmic"));
    ASSERT_TRUE(run(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), microphone}));
    manager->validateSelectedDevice();
    EXPECT_EQ(AudioSettings::selectedDeviceID.read(), microphone);
    manager->refreshAudioInputDevices();
    // The refreshed list arrives through the event loop; until then the selected name may have no
    // matching device.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return manager->getSelectedDevice().has_value(); }));
    // Moves the default a second time to show that the choice follows again. It also takes the
    // default off this test's microphone before TearDown removes it.
    ASSERT_TRUE(
        run(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("virtmic")}));
    manager->validateSelectedDevice();
    EXPECT_EQ(AudioSettings::selectedDeviceID.read(), QStringLiteral("virtmic"));

    ASSERT_TRUE(backend->setSourceVolume(QStringLiteral("virtmic"), 0.5f));
    EXPECT_NEAR(backend->sourceVolume(QStringLiteral("virtmic")).value(), 0.5f, 0.01f);
    // A request above full volume ends at 1.0.
    ASSERT_TRUE(manager->setInputVolume(QStringLiteral("virtmic"), 2.0f));
    EXPECT_NEAR(backend->sourceVolume(QStringLiteral("virtmic")).value(), 1.0f, 0.01f);
}

TEST_F(AudioCaptureIntegrationTest, TheCaptureSessionRaisesTheChosenInputsVolumeAndPutsItBack) {
    RecorderSettings::useAudioEngine.write(false);
    RecorderSettings::adjustInputVolume.write(true);
    // The default input and the chosen one are now different devices, so raising the wrong one
    // would show.
    ASSERT_TRUE(
        run(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("virtmic")}));
    // virtmic is not this test's own device, so its volume is noted here and put back at the end.
    const auto virtmicVolume = backend->sourceVolume(QStringLiteral("virtmic"));
    ASSERT_TRUE(virtmicVolume);
    // Two different levels, neither of them full, make it plain which input was raised and whether
    // each got its own value back.
    ASSERT_TRUE(backend->setSourceVolume(QStringLiteral("virtmic"), 0.5f));
    ASSERT_TRUE(backend->setSourceVolume(microphone, 0.6f));

    ASSERT_TRUE(recorder->startRecording());
    // Read directly after the start: the volume is already raised when startRecording returns.
    EXPECT_NEAR(backend->sourceVolume(microphone).value(), 1.0f, 0.01f) << "the input the recording uses";
    EXPECT_NEAR(backend->sourceVolume(QStringLiteral("virtmic")).value(), 0.5f, 0.01f)
        << "the default input is left alone";
    stopAndWait();
    EXPECT_NEAR(backend->sourceVolume(microphone).value(), 0.6f, 0.01f);
    EXPECT_NEAR(backend->sourceVolume(QStringLiteral("virtmic")).value(), 0.5f, 0.01f);
    ASSERT_TRUE(backend->setSourceVolume(QStringLiteral("virtmic"), virtmicVolume.value()));
}

TEST_F(AudioCaptureIntegrationTest, TheSoundServerGoingAwayEndsTheRecordingWithWhatWasCaptured) {
    const QString tone = writeTone(QStringLiteral("tone.wav"), 440, 0.4, 1.0, 48000, 2);
    // An empty value means no end has been reported yet, which a plain bool could not tell from an
    // end with the server still there.
    std::optional<bool> serverGone;
    QObject::connect(recorder.get(), &Recorder::microphoneCaptureEnded,
                     [&](bool gone, const QString&) { serverGone = gone; });
    for (const bool useAudioEngine : {true, false}) {
        SCOPED_TRACE(useAudioEngine ? "direct input" : "capture session");
        // The connection stays for both passes, so the result of the first must be cleared or the
        // wait in the second would end at once.
        serverGone.reset();
        RecorderSettings::useAudioEngine.write(useAudioEngine);
        ASSERT_TRUE(recorder->startRecording());
        playWhileStepping(*recorder, feed, tone);
        // The server stops after the tone has been recorded and before the recording is stopped,
        // so the end of the capture comes from the loss.
        ASSERT_TRUE(TestSoundServer::stop());
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return serverGone.has_value(); }));
        EXPECT_TRUE(*serverGone);
        // Stopping must still finish and call back although the capture has already ended. Of the
        // tone's 16000 samples more than 12000 must be left.
        stopAndWait();
        EXPECT_GT(recorder->microphoneFloatData().size(), 12000u) << "what came before the loss is kept";
        EXPECT_GT(peakOf(recorder->microphoneFloatData()), 0.3f);
        EXPECT_TRUE(recorder->getWavFileURL());

        // Starting without a server has to return an error that names the cause, and must leave
        // the recorder usable for the restart below.
        const auto down = recorder->startRecording();
        ASSERT_FALSE(down);
        EXPECT_EQ(down.error().kind, RecorderError::Kind::soundServerUnavailable);

        ASSERT_TRUE(TestSoundServer::start());
        // The modules went away with the old server process. Loading them again under the same
        // names makes the selected microphone valid, and TearDown gets indexes that exist.
        loadMicrophone();
        ASSERT_TRUE(recorder->startRecording()) << "the server is back, and so is recording";
        playWhileStepping(*recorder, feed, tone);
        stopAndWait();
        EXPECT_GT(peakOf(recorder->microphoneFloatData()), 0.3f);
    }
}

TEST_F(AudioCaptureIntegrationTest, FailuresAreErrorsAndMissingDevicesFallBack) {
    // Names the folders under the recordings folder. It reads them anew at each call, so it can be
    // asked after the recording has ended.
    auto folders = [&] { return QDir(recordingsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); };
    {
        // The socket path does not exist, so connecting fails while the session's own server keeps
        // running.
        auto unreachable =
            std::make_shared<PulseAudioBackend>(QStringLiteral("unix:/nonexistent/pulse/native"));
        AudioManager offlineManager(unreachable);
        Recorder offline([] { return false; }, offlineManager, unreachable);
        const auto started = offline.startRecording();
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error().kind, RecorderError::Kind::soundServerUnavailable)
            << "no server is not a refused permission";
    }

    // A chosen device that is gone: this recording uses the default input, the choice stays.
    const QString sinkModule = pactlOutput({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                            QStringLiteral("sink_name=tmpfeed2")});
    // At this point tmpfeed2 exists but no source called tmpmic2, so the selected name matches no
    // device on either capture path.
    for (const bool useAudioEngine : {false, true}) {
        SCOPED_TRACE(useAudioEngine ? "direct input" : "capture session");
        RecorderSettings::useAudioEngine.write(useAudioEngine);
        AudioSettings::selectedDeviceID.write(QStringLiteral("tmpmic2"));
        ASSERT_TRUE(recorder->startRecording());
        // One open stream shows that the recording really runs on another input instead of merely
        // reporting success.
        EXPECT_EQ(ourStreams(), 1);
        recorder->cancelRecording();
        // The fallback holds for this recording and must not be written to the settings.
        EXPECT_EQ(AudioSettings::selectedDeviceID.read(), QStringLiteral("tmpmic2"));
    }
    // The recordings above may have left folders; after this the count at the end covers the next
    // one alone.
    QDir(recordingsFolder()).removeRecursively();

    // A device that vanishes while recording ends the capture; the recording stops normally.
    const QString sourceModule =
        pactlOutput({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                     QStringLiteral("source_name=tmpmic2"), QStringLiteral("master=tmpfeed2.monitor")});
    // Now the name exists and is recorded from. The direct input path is in use, left set by the
    // last pass of the loop.
    AudioSettings::selectedDeviceID.write(QStringLiteral("tmpmic2"));
    std::optional<bool> serverGone;
    QObject::connect(recorder.get(), &Recorder::microphoneCaptureEnded,
                     [&](bool gone, const QString&) { serverGone = gone; });
    ASSERT_TRUE(recorder->startRecording());
    EXPECT_EQ(ourStreams(), 1);
    // Removes just the source. Its sink and the server stay, so the end of the stream can be put
    // down to the device.
    run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), sourceModule});
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return ourStreams() == 0; }))
        << "the stream ended with its device instead of moving to another";
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return serverGone.has_value(); }));
    EXPECT_FALSE(*serverGone) << "the device went, not the server";
    stopAndWait();
    // A capture that ended early still leaves exactly one recording folder.
    EXPECT_EQ(folders().size(), 1u);
    run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), sinkModule});
}

} // namespace
