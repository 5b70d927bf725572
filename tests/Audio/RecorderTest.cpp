/*
 * Runs the recorder from start to stop against a fake sound server, an injected clock and a
 * recordings folder in the test environment. A test starts a recording, the fake delivers chunks
 * to the open streams, and the recorder converts them to 16 kHz mono, keeps the samples, passes
 * them to callbacks and writes them to a WAV file at intervals. Settings choose between the direct
 * input and a capture session, and the tests cover failures, lost devices and volumes for both.
 * Stopping finishes asynchronously, so tests wait for its callback, while cancelling returns at
 * once.
 */
#include "Audio/Recorder.h"

#include "Audio/RecorderTestSupport.h"
#include "Core/AppFolders.h"
#include "Core/WavEncoding.h"
#include "Foundation/Logging.h"
#include "Speech/WebSocketManager.h"
#include "support/FakeAudioBackend.h"
#include "support/RecordingWebSocketClient.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Folders left by an earlier test would spoil the counts of recording folders below.
        QDir(recordingsFolder()).removeRecursively();
        AudioSettings::selectedDeviceID.write(QStringLiteral("mic"));
        AudioSettings::useDefaultAudioDevice.write(true);
        RecorderSettings::useAudioEngine.write(true);
        RecorderSettings::adjustOutputVolume.write(false);
        RecorderSettings::adjustInputVolume.write(true);
        backend = std::make_shared<FakeAudioBackend>();
        backend->setSources({AudioSourceInfo{QStringLiteral("mic"), QStringLiteral("Microphone"), 3,
                                             AudioStreamFormat{AudioSampleType::int16, 48000, 2}}},
                            QStringLiteral("mic"));
        audioManager = std::make_unique<AudioManager>(backend);
        // The recorder asks through these two functions whether system audio is wanted and what
        // time it is, so a test can change either while a recording runs.
        recorder = std::make_unique<Recorder>([this] { return useSystemAudio.load(); }, *audioManager,
                                              backend, [this] { return clock.load(); });
        // Lets the audio manager's queued device refresh run, so that the tests begin with a
        // filled list.
        TestEnvironment::processEvents();
    }

    void TearDown() override {
        // The recorder goes first because it uses the audio manager, and because its functions
        // read useSystemAudio and clock, members declared after it that would otherwise be
        // destroyed before it.
        recorder.reset();
        audioManager.reset();
    }

    static QString recordingsFolder() {
        return TestEnvironment::documentsFolder() + QStringLiteral("/parlavinetto/recordings");
    }
    // Each recording that gets a folder adds one entry here, so the tests count recordings by it.
    static QStringList recordingFolders() {
        return QDir(recordingsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // 20 ms of a 48 kHz float stereo tone, as the direct input session opens it.
    void deliverMicrophone(float amplitude, size_t frames = 960) {
        // The number of frames delivered so far is the starting point of the tone, so consecutive
        // chunks join into one continuous wave. A restart at each chunk would add clicks and upset
        // the frequency check.
        const auto tone = interleavedTone(frames, 48000, 2, 440, amplitude, delivered);
        delivered += frames;
        // The chunk size is in bytes: 960 stereo frames are 1920 floats, or 7680 bytes, and become
        // about 320 samples at 16 kHz.
        backend->deliver(
            QStringLiteral("mic"),
            AudioChunk{AudioStreamFormat{AudioSampleType::float32, 48000, 2}, tone.data(), tone.size() * 4});
    }

    // Stopping reports its end through a callback. The samples and the stream count are final only
    // after that, so tests wait here before they look.
    void stopAndWait() {
        bool stopped = false;
        recorder->stopRecording([&] { stopped = true; });
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return stopped; }));
    }

    std::shared_ptr<FakeAudioBackend> backend;
    std::unique_ptr<AudioManager> audioManager;
    std::unique_ptr<Recorder> recorder;
    // Atomic because audio may be delivered from a second thread, where the recorder reads these
    // values through its functions.
    std::atomic<bool> useSystemAudio = false;
    // Milliseconds, moved forward by the tests alone, so no interval passes by itself.
    std::atomic<int64_t> clock = 1'000'000;
    size_t delivered = 0;
};

TEST_F(RecorderTest, DirectInputRecordsTheSelectedDeviceAveragingItsChannels) {
    ASSERT_TRUE(recorder->startRecording());
    ASSERT_EQ(backend->openedStreams().size(), 1u);
    EXPECT_EQ(backend->openedStreams()[0].sourceName, QStringLiteral("mic"));
    EXPECT_EQ(backend->openedStreams()[0].request.sampleType, AudioSampleType::float32);
    // The direct input fixes the sample type but leaves the rate to the source; the conversion to
    // 16 kHz happens afterwards.
    EXPECT_FALSE(backend->openedStreams()[0].request.sampleRate.has_value());
    // 50 deliveries of 20 ms make one second, so at most 16000 samples can come out.
    for (int i = 0; i < 50; ++i) {
        deliverMicrophone(0.25f);
    }
    stopAndWait();
    const auto samples = recorder->microphoneFloatData();
    EXPECT_GT(samples.size(), 15000u);
    EXPECT_LE(samples.size(), 16000u);
    EXPECT_NEAR(peakOf(samples), 0.25f, 0.02f) << "a stereo source keeps its level";
    // The first 1000 samples are left out so that the start of the resampled tone does not disturb
    // the estimate.
    EXPECT_NEAR(estimatedFrequency(std::vector<float>(samples.begin() + 1000, samples.end()), 16000), 440, 5);
    EXPECT_EQ(backend->openStreamCount(), 0);
    EXPECT_EQ(recordingFolders().size(), 1u);
    EXPECT_FALSE(recorder->hasScreenRecorder());
    // Stopped recordings keep their samples until the next start.
    EXPECT_EQ(recorder->microphoneFloatData().size(), samples.size());
}

// One way for a start to fail: the settings and permission it begins with, an error the fake
// returns when a stream is opened, and the exact error expected, including the device it names.
struct StartFailure {
    const char* name;
    bool useAudioEngine;
    bool useDefaultDevice;
    QString selectedDevice;
    bool allowed;
    std::optional<AudioBackendError::Kind> streamError;
    RecorderError expected;
};

TEST_F(RecorderTest, EachStartFailureIsItsOwnErrorAndLeavesNothingBehind) {
    using Kind = RecorderError::Kind;
    const std::vector<StartFailure> cases = {
        {"permission refused",
         true,
         true,
         "mic",
         false,
         std::nullopt,
         {Kind::deviceRecordPermissionNotGranted, {}}},
        {"no microphone at all",
         true,
         false,
         "usb-mic",
         true,
         std::nullopt,
         {Kind::couldNotFindAudioDevice, "usb-mic"}},
        {"capture session without any microphone",
         false,
         true,
         "",
         true,
         std::nullopt,
         {Kind::couldNotFindAudioDevice, ""}},
        {"direct input cannot open its device",
         true,
         true,
         "mic",
         true,
         AudioBackendError::Kind::noSuchDevice,
         {Kind::audioDeviceNotAvailable, {}}},
        {"capture session whose device vanished",
         false,
         true,
         "mic",
         true,
         AudioBackendError::Kind::noSuchDevice,
         {Kind::audioDeviceNotAvailable, {}}},
        {"capture session whose stream is refused",
         false,
         true,
         "mic",
         true,
         AudioBackendError::Kind::streamFailed,
         {Kind::couldNotAddAudioInput, {}}},
        {"capture session in an unusable format",
         false,
         true,
         "mic",
         true,
         AudioBackendError::Kind::operationFailed,
         {Kind::couldNotAddAudioOutput, {}}},
    };
    // Muting and system audio are both switched on, so a start that fails halfway would leave a
    // muted speaker or a second stream to be noticed.
    RecorderSettings::adjustOutputVolume.write(true);
    useSystemAudio = true;
    // Taken before the loop, because some cases empty the list of inputs and later ones need it
    // back.
    const auto microphones = backend->inputSources().value();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RecorderSettings::useAudioEngine.write(testCase.useAudioEngine);
        AudioSettings::useDefaultAudioDevice.write(testCase.useDefaultDevice);
        AudioSettings::selectedDeviceID.write(testCase.selectedDevice);
        backend->setRecordingAllowed(testCase.allowed);
        // The cases that expect no device get an empty list with a monitor as the default; the
        // others get the microphone back.
        const bool noMicrophone = testCase.expected.kind == Kind::couldNotFindAudioDevice;
        backend->setSources(noMicrophone ? std::vector<AudioSourceInfo>{} : microphones,
                            noMicrophone ? std::optional<QString>(QStringLiteral("speaker.monitor"))
                                         : std::optional<QString>(QStringLiteral("mic")));
        if (testCase.streamError) {
            backend->failNextStream(AudioBackendError{*testCase.streamError, QStringLiteral("refused")});
        }
        const auto started = recorder->startRecording();
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error(), testCase.expected);
        // After a failure no stream, folder, muted output or file path may remain, or the next
        // start would inherit it.
        EXPECT_EQ(backend->openStreamCount(), 0);
        EXPECT_TRUE(recordingFolders().isEmpty());
        EXPECT_FALSE(backend->sink(QStringLiteral("speaker"))->muted);
        EXPECT_FALSE(recorder->hasScreenRecorder());
        EXPECT_FALSE(recorder->getWavFileURL());
        // Disarms the failure in case no stream was opened to use it up, so it cannot strike in
        // the next case.
        backend->failNextStream(std::nullopt);
    }
}

TEST_F(RecorderTest, WithoutASoundServerTheErrorNamesTheServerNotThePermission) {
    backend->setServerRunning(false);
    // The two ways of capturing open their streams differently, so both have to tell a missing
    // server from a refused permission.
    for (const bool useAudioEngine : {true, false}) {
        SCOPED_TRACE(useAudioEngine ? "direct input" : "capture session");
        RecorderSettings::useAudioEngine.write(useAudioEngine);
        const auto started = recorder->startRecording();
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error().kind, RecorderError::Kind::soundServerUnavailable);
        EXPECT_TRUE(started.error().errorDescription().contains(QStringLiteral("sound server")));
        EXPECT_FALSE(started.error().errorDescription().contains(QStringLiteral("Permission")));
        EXPECT_TRUE(recordingFolders().isEmpty());
    }
    backend->setServerRunning(true);
    ASSERT_TRUE(recorder->startRecording()) << "the server is back: recording works again";
    recorder->cancelRecording();
}

TEST_F(RecorderTest, ErrorDescriptionsCarryTheDeviceUnchanged) {
    // The device ID is put in as it stands, with its spaces; an empty ID simply leaves a gap
    // before the full stop.
    EXPECT_EQ(
        RecorderError({RecorderError::Kind::couldNotFindAudioDevice, "a b"}).errorDescription(),
        QStringLiteral(
            "Could not find the audio device with ID a b. Please check your device settings and try again."));
    EXPECT_EQ(
        RecorderError({RecorderError::Kind::couldNotFindAudioDevice, ""}).errorDescription(),
        QStringLiteral(
            "Could not find the audio device with ID . Please check your device settings and try again."));
    EXPECT_FALSE(
        RecorderError({RecorderError::Kind::couldNotStartRecording, {}}).errorDescription().isEmpty());
}

TEST_F(RecorderTest, DirectInputWithoutAListedDeviceRecordsTheDefaultInput) {
    // An empty choice and one that is not listed must both end at the default microphone instead
    // of failing the start.
    for (const QString& chosen : {QString(), QStringLiteral("unplugged")}) {
        SCOPED_TRACE(chosen.toStdString());
        AudioSettings::selectedDeviceID.write(chosen);
        ASSERT_TRUE(recorder->startRecording());
        ASSERT_EQ(backend->openStreamCount(), 1);
        // The fake keeps a history of opened streams across the loop, so the newest entry belongs
        // to this round.
        EXPECT_EQ(backend->openedStreams().back().sourceName, QStringLiteral("mic"));
        EXPECT_TRUE(recorder->getWavFileURL());
        stopAndWait();
        EXPECT_EQ(backend->openStreamCount(), 0);
    }
}

TEST_F(RecorderTest, AMissingDeviceFallsBackToTheDefaultInputForThatRecordingOnly) {
    const AudioSourceInfo usb{QStringLiteral("usb-mic"), QStringLiteral("USB"), 4,
                              AudioStreamFormat{AudioSampleType::int16, 44100, 1}};
    const AudioSourceInfo builtIn = backend->inputSources().value().front();
    struct Case {
        const char* label;
        bool useAudioEngine;
        bool useDefaultDevice;
        std::vector<AudioSourceInfo> inputs;
        QString defaultSource;
        QString opened;
    };
    // The choice is "usb-mic" in each case, but it is opened only where it is listed and the
    // default is not followed. A monitor as default is passed over in favour of the real
    // microphone.
    const Case cases[] = {
        {"direct input, chosen device unplugged", true, false, {builtIn}, "mic", "mic"},
        {"capture session, chosen device unplugged", false, false, {builtIn}, "mic", "mic"},
        {"direct input, chosen device there", true, false, {builtIn, usb}, "mic", "usb-mic"},
        {"default is an output's monitor", true, true, {builtIn}, "speaker.monitor", "mic"},
        {"capture session, default is an output's monitor", false, true, {builtIn}, "speaker.monitor", "mic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecorderSettings::useAudioEngine.write(c.useAudioEngine);
        AudioSettings::useDefaultAudioDevice.write(c.useDefaultDevice);
        AudioSettings::selectedDeviceID.write(QStringLiteral("usb-mic"));
        backend->setSources(c.inputs, c.defaultSource);
        // The history grows over the cases, so the test expects exactly one stream more than
        // before.
        const auto opened = backend->openedStreams().size();
        ASSERT_TRUE(recorder->startRecording());
        ASSERT_EQ(backend->openedStreams().size(), opened + 1);
        EXPECT_EQ(backend->openedStreams().back().sourceName, c.opened);
        EXPECT_TRUE(recorder->getWavFileURL());
        recorder->cancelRecording();
        // Validation runs right after the fallback, when the device may still be away, and must
        // not overwrite the choice either.
        audioManager->validateSelectedDevice();
        EXPECT_EQ(AudioSettings::selectedDeviceID.read(), QStringLiteral("usb-mic"))
            << "the choice is kept for when the device is back";
    }
}

TEST_F(RecorderTest, CaptureSessionTakesTheSourceFormatAndRaisesTheInputVolume) {
    RecorderSettings::useAudioEngine.write(false);
    ASSERT_TRUE(backend->setSourceVolume(QStringLiteral("mic"), 0.3f));
    ASSERT_TRUE(recorder->startRecording());
    ASSERT_EQ(backend->openedStreams().size(), 1u);
    const auto request = backend->openedStreams()[0].request;
    // With no type, rate or channel count requested, the stream comes in the source's own format.
    EXPECT_FALSE(request.sampleType || request.sampleRate || request.channels);
    EXPECT_EQ(backend->sourceVolumeOf(QStringLiteral("mic")), 1.0f);
    // 4800 stereo frames at 48 kHz last 100 ms, so at most 1600 samples come out; the resampler
    // may hold some back. 16384 is half of the 16-bit full scale.
    std::vector<int16_t> frames(4800 * 2, 16384);
    backend->deliver(QStringLiteral("mic"), AudioChunk{AudioStreamFormat{AudioSampleType::int16, 48000, 2},
                                                       frames.data(), frames.size() * 2});
    EXPECT_LE(recorder->microphoneFloatData().size(), 1600u);
    EXPECT_EQ(recorder->getMicrophoneBufferData().size(), 1u);
    recorder->cancelRecording();
    EXPECT_EQ(backend->openStreamCount(), 0);
    EXPECT_FLOAT_EQ(*backend->sourceVolumeOf(QStringLiteral("mic")), 0.3f) << "the volume is back";
}

TEST_F(RecorderTest, CaptureSessionRaisesTheVolumeOfTheChosenInputNotOfTheDefaultOne) {
    RecorderSettings::useAudioEngine.write(false);
    AudioSettings::useDefaultAudioDevice.write(false);
    AudioSettings::selectedDeviceID.write(QStringLiteral("usb-mic"));
    const AudioStreamFormat format{AudioSampleType::int16, 48000, 1};
    backend->setSources({AudioSourceInfo{QStringLiteral("mic"), QStringLiteral("Microphone"), 3, format},
                         AudioSourceInfo{QStringLiteral("usb-mic"), QStringLiteral("USB"), 4, format}},
                        QStringLiteral("mic"));
    // Two different volumes show which input was touched and what was restored.
    ASSERT_TRUE(backend->setSourceVolume(QStringLiteral("mic"), 0.5f));
    ASSERT_TRUE(backend->setSourceVolume(QStringLiteral("usb-mic"), 0.6f));
    const struct {
        const char* description;
        std::function<void()> end;
    } endings[] = {
        {"stopped", [this] { stopAndWait(); }},
        {"cancelled", [this] { recorder->cancelRecording(); }},
    };
    // Both ways of ending a recording must give the volume back. The second round also shows that
    // the first left nothing saved, since it starts from 0.6 again.
    for (const auto& [description, end] : endings) {
        ASSERT_TRUE(recorder->startRecording()) << description;
        EXPECT_EQ(backend->openedStreams().back().sourceName, QStringLiteral("usb-mic"));
        EXPECT_FLOAT_EQ(*backend->sourceVolumeOf(QStringLiteral("usb-mic")), 1.0f) << description;
        EXPECT_FLOAT_EQ(*backend->sourceVolumeOf(QStringLiteral("mic")), 0.5f) << description;
        end();
        EXPECT_FLOAT_EQ(*backend->sourceVolumeOf(QStringLiteral("usb-mic")), 0.6f) << description;
        EXPECT_FLOAT_EQ(*backend->sourceVolumeOf(QStringLiteral("mic")), 0.5f) << description;
    }
}

TEST_F(RecorderTest, BuffersInTheRecordingFormatPassUnchangedAndDoubleSamplesAreDropped) {
    ASSERT_TRUE(recorder->startRecording());
    std::vector<float> mono(1600, 0.1f);
    // These samples are already 16 kHz mono floats, so they skip the conversion and can be
    // compared for exact equality, with nothing held back.
    recorder->processMicrophoneSampleBuffer(AudioChunk{recordingFormat(), mono.data(), mono.size() * 4});
    EXPECT_EQ(recorder->microphoneFloatData(), mono);
    // 64-bit float samples are not accepted: the chunk leaves neither samples nor a buffer behind,
    // and the recording goes on.
    std::vector<double> doubles(100, 0.1);
    recorder->processMicrophoneSampleBuffer(AudioChunk{AudioStreamFormat{AudioSampleType::float64, 16000, 1},
                                                       doubles.data(), doubles.size() * 8});
    EXPECT_EQ(recorder->microphoneFloatData().size(), 1600u);
    EXPECT_EQ(recorder->getMicrophoneBufferData().size(), 1u);
    recorder->cancelRecording();
}

TEST_F(RecorderTest, MutingTheOutputGivesBackTheUsersStateAndSparesRecordedSystemAudio) {
    // settingAtStop is written while the recording runs. mutedWhileRecording and mutedAfter are
    // the states of the speaker expected before and after the stop.
    struct Case {
        const char* label;
        bool mutedBefore;
        bool systemAudio;
        bool settingAtStop;
        bool mutedWhileRecording;
        bool mutedAfter;
    };
    // A mute is undone only if the recorder set it. An output the user had muted stays muted, and
    // one the recorder muted is released even when the setting has been switched off meanwhile.
    const Case cases[] = {
        {"unmuted output", false, false, true, true, false},
        {"output the user had muted", true, false, true, true, true},
        {"setting switched off during the recording", false, false, false, true, false},
        {"recording the system audio", false, true, true, false, false},
    };
    RecorderSettings::adjustOutputVolume.write(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecorderSettings::adjustOutputVolume.write(true);
        // System audio is taken from this output's monitor, so the output is left unmuted when it
        // is to be recorded.
        useSystemAudio = c.systemAudio;
        ASSERT_TRUE(backend->setSinkMuted(QStringLiteral("speaker"), c.mutedBefore));
        ASSERT_TRUE(recorder->startRecording());
        EXPECT_EQ(backend->sink(QStringLiteral("speaker"))->muted, c.mutedWhileRecording);
        RecorderSettings::adjustOutputVolume.write(c.settingAtStop);
        stopAndWait();
        EXPECT_EQ(backend->sink(QStringLiteral("speaker"))->muted, c.mutedAfter);
    }
    // Nothing muted, nothing to give back: a stop or cancel alone leaves the output as it is.
    ASSERT_TRUE(backend->setSinkMuted(QStringLiteral("speaker"), true));
    recorder->cancelRecording();
    EXPECT_TRUE(backend->sink(QStringLiteral("speaker"))->muted);
}

TEST_F(RecorderTest, SystemAudioComesFromTheOutputMonitorWhenTheModeAsks) {
    useSystemAudio = true;
    ASSERT_TRUE(recorder->startRecording());
    EXPECT_TRUE(recorder->hasScreenRecorder());
    // The microphone stream is opened first, which makes the monitor the second entry.
    const auto opened = backend->openedStreams();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].sourceName, QStringLiteral("speaker.monitor"));
    // Unlike the microphone, the monitor is requested at 16 kHz mono, so its samples arrive in the
    // recording format and stay exactly as delivered.
    EXPECT_EQ(opened[1].request.sampleRate, 16000.0);
    EXPECT_EQ(opened[1].request.channels, 1u);
    std::vector<float> system(800, 0.3f);
    std::vector<const float*> seen;
    recorder->setSystemBufferCallback(
        [&](const std::vector<float>& samples, const PcmBufferPtr&) { seen.push_back(samples.data()); });
    backend->deliver(QStringLiteral("speaker.monitor"),
                     AudioChunk{recordingFormat(), system.data(), system.size() * 4});
    EXPECT_EQ(recorder->systemFloatData(), system);
    // Taking the buffer empties it, so a second call returns nothing.
    EXPECT_EQ(recorder->takeSystemFloatDataBuffer(), system);
    EXPECT_TRUE(recorder->takeSystemFloatDataBuffer().empty());
    EXPECT_EQ(seen.size(), 1u);
    stopAndWait();
    EXPECT_FALSE(recorder->hasScreenRecorder());
    EXPECT_EQ(backend->openStreamCount(), 0);
}

TEST_F(RecorderTest, TheFileIsThereFromTheStartAndGrowsEverySecond) {
    ASSERT_TRUE(recorder->startRecording());
    const auto wav = recorder->getWavFileURL();
    ASSERT_TRUE(wav);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return QFile::exists(*wav); })) << "written at the start";
    int rate = 0;
    // The first write holds a header and no samples, so a recording cut off at once still leaves a
    // file that can be opened.
    EXPECT_TRUE(readMonoWav(*wav, &rate).empty());
    EXPECT_EQ(rate, 16000) << "a playable file without samples";

    // 41 deliveries arrive before the interval has passed, and none of them may reach the file
    // yet.
    for (int i = 0; i < 40; ++i) {
        deliverMicrophone(0.25f);
    }
    clock += 1'000;
    deliverMicrophone(0.25f);
    // The condition never becomes true, so this is a pause of 200 ms that gives a wrongly queued
    // write time to show up.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(readMonoWav(*wav).empty()) << "exactly a second is not more than the interval";
    clock += 1;
    deliverMicrophone(0.25f);
    // The delivery above triggered the write, so the checkpoint holds exactly the samples present
    // now.
    const size_t firstCheckpoint = recorder->microphoneFloatData().size();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return readMonoWav(*wav).size() == firstCheckpoint; }));

    // A checkpoint appends what came since the one before and leaves the rest of the file alone.
    {
        // The first four bytes of sample data, two 16-bit samples, are overwritten with zeros as a
        // marker. A checkpoint that rewrote the file from its start would replace them.
        QFile file(*wav);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(wavHeaderSize);
        file.write(QByteArray(4, '\0'));
    }
    deliverMicrophone(0.5f);
    clock += 1'001;
    // The first 0.5 chunk came before the interval had passed and writes nothing; this one passes
    // it, and the checkpoint appends both.
    deliverMicrophone(0.5f);
    const auto all = recorder->microphoneFloatData();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return readMonoWav(*wav).size() == all.size(); }));
    const auto grown = readMonoWav(*wav);
    EXPECT_EQ(grown[0], 0.0f) << "the samples written before are not written again";
    EXPECT_NEAR(grown.back(), all.back(), 1e-4f);

    // A checkpoint still queued when the recording ends never replaces the final file.
    clock += 1'001;
    // This delivery is due for a checkpoint, and the recording is cancelled right behind it, while
    // that write may still be waiting.
    deliverMicrophone(0.25f);
    recorder->cancelRecording();
    // The final write is given 100 samples on purpose, fewer than the file already holds, so a
    // late checkpoint would show in the length.
    EXPECT_TRUE(recorder->writeWavFile(std::vector<float>(all.begin(), all.begin() + 100)).get().ok());
    clock += 1'001;
    // Asking for a checkpoint once the recording has ended must do nothing, however much time has
    // passed.
    recorder->writeWavFileIfNeeded();
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    const auto final = readMonoWav(*wav);
    ASSERT_EQ(final.size(), 100u);
    EXPECT_NEAR(final[50], all[50], 1e-4f) << "the final write holds the recording as given";
}

TEST_F(RecorderTest, CheckpointsMixInSystemAudioForModesThatRecordIt) {
    useSystemAudio = true;
    ASSERT_TRUE(recorder->startRecording());
    const QString wav = *recorder->getWavFileURL();
    // 32000 samples are two seconds at 16 kHz, far more than the microphone delivers next.
    std::vector<float> system(32000, 0.5f);
    backend->deliver(QStringLiteral("speaker.monitor"),
                     AudioChunk{recordingFormat(), system.data(), system.size() * 4});
    std::vector<float> mono(1600, 0.25f);
    clock += 1'001;
    // The microphone has 1600 samples and the system 32000, so the checkpoint stops at 1600. The
    // streams are added: 0.5 + 0.25 = 0.75.
    recorder->processMicrophoneSampleBuffer(AudioChunk{recordingFormat(), mono.data(), mono.size() * 4});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return readMonoWav(wav).size() == 1600u; }))
        << "only as far as both streams have samples";
    EXPECT_NEAR(readMonoWav(wav)[0], 0.75f, 0.001f);

    // A stream that stays behind by more than two seconds does not hold the file back.
    std::vector<float> more(80000, 0.25f);
    clock += 1'001;
    // The delivery raises the microphone to 81600 samples while the system stays at 32000. Waiting
    // for the system alone would stop the file there, so it goes on to two seconds behind the
    // microphone: 81600 - 32000 = 49600.
    recorder->processMicrophoneSampleBuffer(AudioChunk{recordingFormat(), more.data(), more.size() * 4});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return readMonoWav(wav).size() == 81600u - 32000u; }));
    // Index 2000 lies within the 32000 system samples and is mixed.
    EXPECT_NEAR(readMonoWav(wav)[2000], 0.75f, 0.001f);
    EXPECT_NEAR(readMonoWav(wav)[40000], 0.25f, 0.001f) << "beyond the system audio, the microphone alone";

    // The system audio catches up before the stop; the final write mixes it in.
    recorder->cancelRecording();
    std::vector<float> mixed(81600, 0.25f);
    std::fill(mixed.begin(), mixed.begin() + 64000, 0.75f);
    // The final write replaces the file with the samples it is given, including the part that
    // checkpoints wrote without system audio. Index 40000 therefore changes from 0.25 to 0.75.
    ASSERT_TRUE(recorder->writeWavFile(mixed).get().ok());
    const auto written = readMonoWav(wav);
    ASSERT_EQ(written.size(), 81600u);
    EXPECT_NEAR(written[40000], 0.75f, 0.001f);
    EXPECT_NEAR(written[70000], 0.25f, 0.001f);
}

TEST_F(RecorderTest, RecordingsStartedInTheSameSecondGetTheirOwnFolders) {
    ASSERT_TRUE(recorder->startRecording());
    const auto first = recorder->activeRecordingFolderURL();
    // Cancelling ends the recording but keeps its folder, so the next one, started within the same
    // second, needs a different name.
    recorder->cancelRecording();
    ASSERT_TRUE(recorder->startRecording());
    const auto second = recorder->activeRecordingFolderURL();
    recorder->cancelRecording();
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(recordingFolders().size(), 2u);
}

TEST_F(RecorderTest, ARecordingFolderIsTheUsersAlone) {
    ASSERT_TRUE(recorder->startRecording());
    const auto folder = recorder->activeRecordingFolderURL();
    recorder->cancelRecording();
    ASSERT_TRUE(folder);
    // The owner must be able to read, write and enter the folder, while group and others get no
    // permission at all.
    const auto permissions = QFile::permissions(*folder);
    EXPECT_TRUE(
        permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    EXPECT_FALSE(permissions & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther))
        << "what was said stays the user's";
}

TEST_F(RecorderTest, AMicrophoneLostWhileRecordingEndsItsCaptureKeepsTheSamplesAndSaysWhy) {
    // serverGoes chooses between ending the one stream and stopping the whole server; the signal's
    // first value must tell the two apart.
    struct Case {
        const char* label;
        bool useAudioEngine;
        bool serverGoes;
    };
    const Case cases[] = {
        {"direct input, device unplugged", true, false},
        {"direct input, sound server gone", true, true},
        {"capture session, device unplugged", false, false},
        {"capture session, sound server gone", false, true},
    };
    std::vector<std::pair<bool, QString>> ended;
    // Connected once for the whole test, so the list is cleared before each case. More than one
    // entry would mean that a loss was reported twice.
    QObject::connect(recorder.get(), &Recorder::microphoneCaptureEnded,
                     [&](bool serverGone, const QString& reason) { ended.emplace_back(serverGone, reason); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ended.clear();
        RecorderSettings::useAudioEngine.write(c.useAudioEngine);
        ASSERT_TRUE(recorder->startRecording());
        // 25 deliveries of 20 ms are half a second, or 8000 samples at 16 kHz.
        for (int i = 0; i < 25; ++i) {
            deliverMicrophone(0.25f);
        }
        if (c.serverGoes) {
            backend->setServerRunning(false);
        } else {
            backend->endStreams(QStringLiteral("mic"));
        }
        // The signal arrives through the event loop, so the test waits before it checks the reason
        // and the open streams.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !ended.empty(); }));
        EXPECT_EQ(ended.size(), 1u);
        EXPECT_EQ(ended.front().first, c.serverGoes);
        EXPECT_EQ(backend->openStreamCount(), 0);
        deliverMicrophone(0.25f); // nothing arrives from a stream that has ended
        // A normal stop must still complete after the capture has ended by itself, and must keep
        // both samples and file.
        stopAndWait();
        EXPECT_NEAR(double(recorder->microphoneFloatData().size()), 25 * 320.0, 100.0)
            << "what was recorded before the loss is kept";
        EXPECT_TRUE(recorder->getWavFileURL());
        // The next case needs a running server; for a device that was merely unplugged this
        // changes nothing.
        backend->setServerRunning(true);
    }
    // A stream that ends after the recording stopped is nobody's concern.
    ended.clear();
    ASSERT_TRUE(recorder->startRecording());
    recorder->cancelRecording();
    backend->endStreams(QStringLiteral("mic"));
    // Events are processed before the check, because a signal that was only queued would otherwise
    // go unnoticed.
    TestEnvironment::processEvents();
    EXPECT_TRUE(ended.empty());
}

TEST_F(RecorderTest, AFolderThatCannotBeMadeMeansNoWavFile) {
    // A file where the recordings folder belongs.
    QDir().mkpath(TestEnvironment::documentsFolder() + QStringLiteral("/parlavinetto"));
    // A plain file with the folder's name makes creating any recording folder below it fail.
    QFile blocker(recordingsFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The recording itself still starts; only the file is given up, and a later write returns an
    // error instead of pretending to succeed.
    ASSERT_TRUE(recorder->startRecording());
    EXPECT_FALSE(recorder->getWavFileURL());
    EXPECT_FALSE(recorder->writeWavFile({0.1f}).get().ok());
    recorder->cancelRecording();
    // Removed so that later tests can create their recordings folder again.
    QFile::remove(recordingsFolder());
}

TEST_F(RecorderTest, AudioFilesGoThroughTheMicrophonePath) {
    // No recording is started here: the call reads the file itself and returns the samples or the
    // reason why there are none.
    const auto missing = recorder->processAudioFile(QStringLiteral("/nonexistent/file.wav"));
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().startsWith(QStringLiteral("The file is not an audio file that can be read")));
    EXPECT_TRUE(recordingFolders().isEmpty()) << "a file that cannot be read gets no folder";

    const QString path = TestEnvironment::home() + QStringLiteral("/tone.wav");
    const auto tone = interleavedTone(16000, 16000, 1, 300, 0.5);
    ASSERT_TRUE(writeWAVFile(tone, path));
    int calls = 0;
    // The whole file must arrive in one callback, as the microphone's chunks would, not in several
    // pieces.
    recorder->setMicrophoneBufferCallback([&](const std::vector<float>& samples, const PcmBufferPtr&) {
        ++calls;
        EXPECT_EQ(samples.size(), 16000u);
    });
    const auto read = recorder->processAudioFile(path);
    ASSERT_TRUE(read.ok());
    const std::vector<float>& samples = read.value();
    ASSERT_EQ(samples.size(), 16000u);
    EXPECT_NEAR(samples[100], tone[100], 0.0001f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(recordingFolders().size(), 1u);
    // The samples returned are also kept as the microphone's, where later steps look for them.
    EXPECT_EQ(recorder->microphoneFloatData(), samples);
}

TEST_F(RecorderTest, AFileThatCannotBeReadWholeGivesTheReasonAndNoSamples) {
    for (const char* name :
         {"flac-announcing-4294967295-frames.flac", "flac-announcing-one-hour-in-43-bytes.flac",
          "flac-cut-short.flac", "wav-at-1-hz.wav"}) {
        SCOPED_TRACE(name);
        int calls = 0;
        recorder->setMicrophoneBufferCallback(
            [&](const std::vector<float>&, const PcmBufferPtr&) { ++calls; });
        const auto read = recorder->processAudioFile(
            TestEnvironment::dataPath(QStringLiteral("audio/") + QLatin1String(name)));
        // The failure must come before anything is kept: no samples, no callback, no path and no
        // folder, even where part of the file could be decoded.
        ASSERT_FALSE(read.ok());
        EXPECT_FALSE(read.error().isEmpty());
        EXPECT_TRUE(recorder->microphoneFloatData().empty());
        EXPECT_EQ(calls, 0);
        EXPECT_FALSE(recorder->getWavFileURL());
        EXPECT_TRUE(recordingFolders().isEmpty());
    }
}

TEST_F(RecorderTest, ResampledRecordingsKeepTheirLastSamples) {
    // A 48 kHz stereo file: the resampler's delay is handed out at the end, not lost.
    const QString path = TestEnvironment::home() + QStringLiteral("/stereo48k.wav");
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    const auto tone = interleavedTone(48000, 48000, 2, 440, 0.5);
    sf_writef_float(file, tone.data(), 48000);
    sf_close(file);
    const auto read = recorder->processAudioFile(path);
    ASSERT_TRUE(read.ok());
    const std::vector<float>& samples = read.value();
    // 48000 frames at 48 kHz become 16000 at 16 kHz. Two samples either way are allowed for
    // rounding at the ends; a lost resampler tail is expected to exceed that.
    EXPECT_NEAR(double(samples.size()), 16000.0, 2.0);
    // Looks at the last 400 samples without the final 40, where the filter runs out of input. The
    // full level of 0.5 there shows that the end holds the tone, not padding.
    EXPECT_NEAR(peakOf(std::vector<float>(samples.end() - 400, samples.end() - 40)), 0.5f, 0.02f);

    ASSERT_TRUE(recorder->startRecording());
    // The same second, delivered live in chunks of 20 ms, has to come out at the same length once
    // the stop has flushed the resampler.
    for (int i = 0; i < 50; ++i) {
        deliverMicrophone(0.25f);
    }
    stopAndWait();
    EXPECT_NEAR(double(recorder->microphoneFloatData().size()), 16000.0, 2.0);
}

// The resampler holds its first input back, and odd buffer sizes leave it with nothing to give
// at times: the live stream, started while the capture runs, gets only buffers with audio (an
// empty frame would end it), and with the resampler's tail at the stop, all of the recording.
TEST_F(RecorderTest, TheLiveStreamGetsEveryRecordedSampleAndNoEmptyFrame) {
    auto streams = std::make_shared<RecordingWebSocketClient::Log>();
    WebSocketManager stream(RecordingWebSocketClient::factory(streams));
    stream.openSession(QStringLiteral("key"), {});
    ASSERT_EQ(streams->count(), 1u);
    // Plays the server's answer that the connection is open, before any audio is sent.
    streams->client(0)->deliver(WebSocketEvent{WebSocketEvent::Type::connected, {}, {}, 0});
    ASSERT_TRUE(recorder->startRecording());

    // The sizes add up to 7285 frames, and 20 rounds make 145700. The runs of 1 to 7 frames are
    // those from which a three-to-one resampler may have nothing to give.
    const std::vector<size_t> sizes{1, 2, 3, 7, 1, 2, 29, 960, 1, 441, 3, 1024, 5, 2, 1, 4800, 2, 1};
    // Delivers from its own thread, so that forwarding is switched on at some point while audio is
    // already arriving.
    std::thread capture([&] {
        for (int round = 0; round < 20; ++round) {
            for (const size_t frames : sizes) {
                deliverMicrophone(0.3f, frames);
            }
        }
    });
    // Samples recorded before this call must be sent too, in order and once each, or the totals
    // below would not agree.
    recorder->forwardMicrophoneBuffers(
        [&stream](const std::vector<float>&, const PcmBufferPtr& buffer) { stream.send(buffer); });
    // Joined before the stop, so no delivery comes after it and delivered can be read without a
    // race.
    capture.join();
    stopAndWait();

    qsizetype streamed = 0;
    const auto frames = streams->record(0).frames;
    ASSERT_FALSE(frames.empty());
    for (const RecordingWebSocketClient::Frame& frame : frames) {
        EXPECT_TRUE(frame.binary);
        EXPECT_FALSE(frame.data.isEmpty());
        streamed += frame.data.size();
    }
    // Comparing byte counts finds both gaps and repeats: a buffer lost or sent twice between the
    // start of forwarding and the stop would shift the total.
    EXPECT_EQ(streamed, qsizetype(recorder->microphoneFloatData().size()) * 2) << "two bytes a sample";
    // 145700 frames at 48 kHz give about 48567 samples at 16 kHz.
    EXPECT_NEAR(double(recorder->microphoneFloatData().size()), double(delivered) / 3.0, 2.0);
    stream.closeSession();
}

TEST_F(RecorderTest, EnergyStepsAndCommitsFollowTheInjectedClock) {
    ASSERT_TRUE(recorder->startRecording());
    // One step is 50 ms: 800 samples are delivered, the energy is measured, and the clock moves by
    // the same 50 ms, so audio and time stay together.
    auto stepWith = [&](float amplitude, int steps) {
        for (int i = 0; i < steps; ++i) {
            std::vector<float> mono(800, amplitude);
            recorder->processMicrophoneSampleBuffer(
                AudioChunk{recordingFormat(), mono.data(), mono.size() * 4});
            recorder->energyStep();
            clock += 50;
        }
    };
    stepWith(0.2f, 5);
    stepWith(0.0f, 15);
    ASSERT_EQ(recorder->microphoneEnergyChunks().size(), 20u);
    EXPECT_EQ(recorder->systemEnergyChunks().size(), 20u);
    // No system audio was recorded, yet each step adds an empty entry, which keeps the two lists
    // equally long.
    EXPECT_EQ(recorder->systemEnergyChunks().back(), EnergyChunk{});

    std::vector<std::pair<size_t, EnergyChunkRunType>> handed;
    // Builds a receiver that notes each piece handed out and acknowledges it only when told to.
    auto collect = [&](bool acknowledge) {
        return [&handed, acknowledge](const std::vector<float>& samples, EnergyChunkRunType run,
                                      const Recorder::Acknowledge& ack) {
            handed.emplace_back(samples.size(), run);
            if (acknowledge) {
                ack();
            }
        };
    };
    // 5 loud and 15 silent steps are finished speech with a long pause, so all 20 * 800 = 16000
    // samples go out as a commit.
    recorder->commitEnergyChunks(false, collect(false));
    ASSERT_EQ(handed.size(), 1u) << "only the microphone had speech";
    EXPECT_EQ(handed[0], std::make_pair(size_t(16000), EnergyChunkRunType::commit));
    EXPECT_EQ(recorder->microphoneEnergyChunks().back().run, EnergyChunkRunType::commit);

    // Not acknowledged: the same audio comes back.
    clock += 200;
    recorder->commitEnergyChunks(false, collect(true));
    // Handing a piece out does not use it up; only the acknowledgement does. The receiver can fail
    // and still get the same 16000 samples the next time.
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[1].first, 16000u);
    // Acknowledged: nothing until new speech.
    clock += 200;
    // Enough time has passed for another look, so it is the earlier acknowledgement that leaves
    // nothing to hand out.
    recorder->commitEnergyChunks(false, collect(true));
    EXPECT_EQ(handed.size(), 2u);
    recorder->cancelRecording();
}

} // namespace
