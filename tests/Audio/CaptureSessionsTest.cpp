/*
 * Checks the two capture sessions, one on a named or default source and one on the output's
 * monitor, against a fake backend. A session is started with a callback, the fake delivers chunks
 * into it, and the test looks at what arrived and how many streams are open. Stopping or losing
 * the device must close the stream.
 */
#include "Audio/CoreAudioManager.h"
#include "Audio/ScreenRecorder.h"
#include "support/FakeAudioBackend.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(CoreAudioManager, AveragesTheChannelsOfEachDeliveryAtTheSourceRate) {
    auto backend = std::make_shared<FakeAudioBackend>();
    CoreAudioManager manager(backend);
    std::vector<float> received;
    double rate = 0;
    ASSERT_TRUE(manager.start(QStringLiteral("mic"), [&](const AudioChunk& chunk) {
        rate = chunk.format.sampleRate;
        EXPECT_EQ(chunk.format.channels, 1u);
        const auto* samples = static_cast<const float*>(chunk.data);
        received.assign(samples, samples + chunk.frameCount());
    }));
    const float frames[6] = {0.5f, 0.5f, 0.25f, -0.5f, 1.0f, 1.0f};
    // The size is in bytes: 24 bytes are 6 floats, or 3 stereo frames. The second one averages to
    // (0.25 - 0.5) / 2 = -0.125.
    backend->deliver(QStringLiteral("mic"),
                     AudioChunk{AudioStreamFormat{AudioSampleType::float32, 48000, 2}, frames, 24});
    EXPECT_EQ(received, (std::vector<float>{0.5f, -0.125f, 1.0f})) << "a stereo source keeps its level";
    EXPECT_EQ(rate, 48000.0);
    manager.stop();
    // A second stop must do nothing.
    manager.stop();
    EXPECT_FALSE(manager.isRunning());
}

TEST(CoreAudioManager, ADeviceThatGoesAwayEndsTheSession) {
    auto backend = std::make_shared<FakeAudioBackend>();
    CoreAudioManager manager(backend);
    ASSERT_TRUE(manager.start(QString(), [](const AudioChunk&) {}));
    EXPECT_EQ(manager.currentDeviceName(), QStringLiteral("mic")) << "empty means the default source";
    backend->endStreams(QStringLiteral("mic"));
    // The end of a stream is not necessarily handled within the call that caused it, so the test
    // waits for it.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !manager.isRunning(); }));
    EXPECT_EQ(backend->openStreamCount(), 0);

    backend->setSources({}, std::nullopt);
    const auto missing = manager.start(QString(), [](const AudioChunk&) {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, AudioBackendError::Kind::noSuchDevice);
}

TEST(ScreenRecorder, GivesUpQuietlyWithoutAServerAndStartsOnce) {
    auto backend = std::make_shared<FakeAudioBackend>();
    backend->setRecordingAllowed(false);
    ScreenRecorder refused(backend);
    refused.start([](const PcmBufferPtr&) {});
    EXPECT_FALSE(refused.isRunning());
    // Stopping a recorder that never got started must be harmless.
    refused.stop();
    EXPECT_TRUE(backend->openedStreams().empty());

    backend->setRecordingAllowed(true);
    ScreenRecorder recorder(backend);
    int buffers = 0;
    recorder.start([&](const PcmBufferPtr& buffer) {
        ++buffers;
        EXPECT_EQ(buffer->format(), recordingFormat());
    });
    // The second start is ignored while the first runs. Were both callbacks connected, the single
    // delivery below would count 2 buffers instead of 1.
    recorder.start([&](const PcmBufferPtr&) { ++buffers; });
    EXPECT_TRUE(recorder.isRunning());
    EXPECT_EQ(backend->openStreamCount(), 1);
    const float samples[160] = {};
    backend->deliver(QStringLiteral("speaker.monitor"),
                     AudioChunk{recordingFormat(), samples, sizeof(samples)});
    EXPECT_EQ(buffers, 1);
    recorder.stop();
    EXPECT_EQ(backend->openStreamCount(), 0);
}

} // namespace
