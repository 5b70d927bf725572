/*
 * Checks how PVAudioProcessor measures audio buffers and passes them on. The first two tests call
 * handleBuffer directly, with no recorder, and compare the energy lists with values worked out by
 * hand. The live test attaches processors to a real Recorder and AudioManager over a fake backend:
 * a tone delivered as the microphone travels through the recorder to the processor's callback.
 * Callbacks are put in place by thread pool tasks, so the test waits for those before it starts
 * recording.
 */
#include "Speech/ax/PVAudioProcessor.h"

#include "Audio/AudioManager.h"
#include "Audio/Recorder.h"
#include "Audio/RecorderTestSupport.h"
#include "support/FakeAudioBackend.h"
#include "support/TestEnvironment.h"

#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// With equal samples the average, maximum and minimum of a buffer are all the amplitude itself,
// which keeps the expected energies easy to work out.
std::vector<float> level(float amplitude) {
    return std::vector<float>(1600, amplitude);
}

TEST(PVAudioProcessor, MeasuresEachBufferAgainstTheQuietestOfTheTwentyBefore) {
    auto processor = std::make_shared<PVAudioProcessor>(nullptr, StreamType::microphone);
    processor->handleBuffer(level(0.01f));
    EXPECT_EQ(processor->recentRelativeEnergy(), std::vector<float>{0.0f})
        << "the first buffer has no reference";
    for (int i = 0; i < 20; ++i) {
        processor->handleBuffer(level(0.1f));
    }
    // The list now holds the 0.01 buffer at index 0 and 0.1 buffers at 1 to 20. For index 20 the
    // twenty before are 0 to 19, so the reference is still 0.01 and the tenfold rise gives 0.5.
    auto energy = processor->recentRelativeEnergy();
    ASSERT_EQ(energy.size(), 21u);
    EXPECT_NEAR(energy[20], 0.5f, 1e-5) << "the quiet buffer is still one of the 20 before";
    // Index 21 looks back at 1 to 20 only: level and reference are both 0.1, hence 0.
    processor->handleBuffer(level(0.1f));
    EXPECT_FLOAT_EQ(processor->recentRelativeEnergy().back(), 0.0f) << "now only loud buffers are compared";

    processor->setRelativeEnergyWindow(50);
    EXPECT_EQ(processor->relativeEnergyWindow(), 50);
    // Had the setting widened the reference to 50 buffers, the 0.01 buffer would count again. With
    // twenty, the quietest is 0.1 and 1.0 is once more a tenfold rise.
    processor->handleBuffer(level(1.0f));
    EXPECT_NEAR(processor->recentRelativeEnergy().back(), 0.5f, 1e-5) << "the reference window stays 20";

    const AudioEnergyEntry entry = processor->streamEnergy().back();
    EXPECT_FLOAT_EQ(entry.avg, 1.0f);
    EXPECT_FLOAT_EQ(entry.max, 1.0f);
    EXPECT_FLOAT_EQ(entry.min, 1.0f);
}

TEST(PVAudioProcessor, RecentEnergiesAreTheNewestThreeHundred) {
    auto processor = std::make_shared<PVAudioProcessor>(nullptr, StreamType::system);
    for (int i = 0; i < 5; ++i) {
        processor->handleBuffer(level(0.1f));
    }
    EXPECT_EQ(processor->recentRelativeEnergy().size(), 5u);
    // This brings the total to 400 buffers, the last one silent. A zero at the back of the recent
    // averages then shows that the newest 300 are returned, not the first 300.
    for (int i = 0; i < 395; ++i) {
        processor->handleBuffer(level(i == 394 ? 0.0f : 0.1f));
    }
    EXPECT_EQ(processor->recentRelativeEnergy().size(), 300u);
    EXPECT_EQ(processor->recentAverageEnergy().back(), 0.0f);
    EXPECT_EQ(processor->sRelativeEnergy().size(), 400u) << "the lists are never shortened";
    EXPECT_TRUE(processor->mRelativeEnergy().empty()) << "system buffers go to the system list";
}

class PVAudioProcessorLive : public ::testing::Test {
protected:
    void SetUp() override {
        AudioSettings::selectedDeviceID.write(QStringLiteral("mic"));
        AudioSettings::useDefaultAudioDevice.write(true);
        RecorderSettings::useAudioEngine.write(true);
        RecorderSettings::adjustOutputVolume.write(false);
        backend = std::make_shared<FakeAudioBackend>();
        backend->setSources({AudioSourceInfo{QStringLiteral("mic"), QStringLiteral("Microphone"), 3,
                                             AudioStreamFormat{AudioSampleType::int16, 48000, 2}}},
                            QStringLiteral("mic"));
        audioManager = std::make_unique<AudioManager>(backend);
        recorder = std::make_unique<Recorder>([] { return false; }, *audioManager, backend);
        TestEnvironment::processEvents();
    }
    // The processors were given the recorder as a plain pointer, so pool tasks must end before it
    // is destroyed. The recorder goes before the AudioManager it was built on.
    void TearDown() override {
        waitForTasks();
        recorder.reset();
        audioManager.reset();
    }
    // The processor's tasks wait for the main thread, so it keeps running while they finish.
    static bool waitForTasks() {
        return TestEnvironment::waitUntil(
            [] { return QThreadPool::globalInstance()->activeThreadCount() == 0; });
    }
    // 960 frames at 48000 Hz are 20 ms. The running count in delivered lets each chunk carry the
    // tone on from where the last ended, and the size is in bytes, four per float sample.
    void deliverMicrophone(size_t frames = 960) {
        const auto tone = interleavedTone(frames, 48000, 2, 440, 0.25f, delivered);
        delivered += frames;
        backend->deliver(
            QStringLiteral("mic"),
            AudioChunk{AudioStreamFormat{AudioSampleType::float32, 48000, 2}, tone.data(), tone.size() * 4});
    }

    std::shared_ptr<FakeAudioBackend> backend;
    std::unique_ptr<AudioManager> audioManager;
    std::unique_ptr<Recorder> recorder;
    size_t delivered = 0;
};

TEST_F(PVAudioProcessorLive, PassesTheBuffersOfItsOwnStreamOnAndStopsTheRecorder) {
    auto microphone = std::make_shared<PVAudioProcessor>(recorder.get(), StreamType::microphone);
    auto system = std::make_shared<PVAudioProcessor>(recorder.get(), StreamType::system);
    ::testing::internal::CaptureStdout();
    // A missing callback is no failure: the start still returns true and only prints a message.
    ASSERT_TRUE(microphone->startLiveCapture(std::nullopt, {}));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Recording callback not defined, returning"), std::string::npos);

    std::atomic<size_t> passedOn = 0;
    std::atomic<size_t> systemPassedOn = 0;
    ASSERT_TRUE(microphone->startLiveCapture(
        std::nullopt, [&](const std::vector<float>& samples) { passedOn += samples.size(); }));
    ASSERT_TRUE(system->startLiveCapture(
        std::nullopt, [&](const std::vector<float>& samples) { systemPassedOn += samples.size(); }));
    ASSERT_TRUE(waitForTasks()); // the callbacks are in place

    ASSERT_TRUE(recorder->startRecording());
    for (int i = 0; i < 10; ++i) {
        deliverMicrophone();
    }
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return passedOn.load() > 0; }));
    EXPECT_FALSE(microphone->streamEnergy().empty());
    // Only the microphone source delivers audio, so a system processor on the same recorder must
    // stay untouched.
    EXPECT_TRUE(system->streamEnergy().empty());
    EXPECT_EQ(systemPassedOn.load(), 0u);
    EXPECT_EQ(microphone->recordedSamples().size(), recorder->microphoneFloatData().size());

    microphone->stopCapture();
    ASSERT_GE(backend->openStreamCount(), 1) << "the stop returns before the recorder has stopped";
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return backend->openStreamCount() == 0; },
                                           std::chrono::milliseconds(3000)));
}

} // namespace
