#include "Audio/AudioManager.h"

#include "support/FakeAudioBackend.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

AudioSourceInfo source(const char* name, uint32_t index) {
    return AudioSourceInfo{QString::fromLatin1(name), QStringLiteral("Device %1").arg(index), index,
                           AudioStreamFormat{AudioSampleType::int16, 44100, 2}};
}

class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioSettings::selectedDeviceID.write(QString());
        AudioSettings::useDefaultAudioDevice.write(true);
        backend->setSources({source("builtin", 0), source("usb", 7)}, QStringLiteral("builtin"));
    }
    std::shared_ptr<FakeAudioBackend> backend = std::make_shared<FakeAudioBackend>();
};

TEST_F(AudioManagerTest, ListsInputsKeyedByNameAfterTheQueuedRefresh) {
    AudioManager manager(backend);
    EXPECT_TRUE(manager.audioInputDevices().empty());
    EXPECT_FALSE(manager.getSelectedDevice());
    TestEnvironment::processEvents();
    ASSERT_EQ(manager.audioInputDevices().size(), 2u);
    EXPECT_EQ(manager.audioInputDevices()[0].id, 0u);
    EXPECT_EQ(manager.audioInputDevices()[1].uniqueID, QStringLiteral("usb"));
    EXPECT_EQ(manager.audioInputDevices()[1].name, QStringLiteral("Device 7"));
    EXPECT_FALSE(manager.audioInputDevicesUpdatedStamp().isEmpty());

    AudioSettings::selectedDeviceID.write(QStringLiteral("usb"));
    ASSERT_TRUE(manager.getSelectedDevice());
    EXPECT_EQ(manager.getSelectedDevice()->id, 7u);
}

TEST_F(AudioManagerTest, TheChoiceFollowsTheDefaultOrFallsBackWhenItsDeviceIsGone) {
    AudioManager manager(backend);
    manager.validateSelectedDevice();
    EXPECT_EQ(AudioSettings::selectedDeviceID.read(), QStringLiteral("builtin"));

    backend->setSources({source("builtin", 0), source("usb", 7)}, QStringLiteral("usb"));
    manager.validateSelectedDevice();
    EXPECT_EQ(AudioSettings::selectedDeviceID.read(), QStringLiteral("usb"));

    AudioSettings::useDefaultAudioDevice.write(false);
    backend->setSources({source("builtin", 0), source("usb", 7)}, QStringLiteral("builtin"));
    manager.validateSelectedDevice();
    EXPECT_EQ(AudioSettings::selectedDeviceID.read(), QStringLiteral("usb"))
        << "a chosen device stays chosen";

    backend->setSources({source("builtin", 0)}, QStringLiteral("builtin"));
    manager.validateSelectedDevice();
    EXPECT_EQ(AudioSettings::selectedDeviceID.read(), QStringLiteral("builtin"));

    backend->setSources({}, std::nullopt);
    manager.validateSelectedDevice();
    EXPECT_EQ(AudioSettings::selectedDeviceID.read(), QStringLiteral("builtin"))
        << "no default: nothing changes";
}

TEST_F(AudioManagerTest, VolumesAreClampedAndTheOutputVolumeComesBack) {
    AudioManager manager(backend);
    ASSERT_TRUE(manager.setInputVolume(1.5f));
    EXPECT_EQ(backend->sourceVolumeOf(QStringLiteral("builtin")), 1.0f);
    ASSERT_TRUE(manager.setInputVolume(-0.2f));
    EXPECT_EQ(backend->sourceVolumeOf(QStringLiteral("builtin")), 0.0f);

    manager.restoreOutputVolume(); // nothing saved: nothing happens
    EXPECT_EQ(backend->sink(QStringLiteral("speaker"))->volume, 1.0f);
    ASSERT_TRUE(manager.setOutputVolume(0.4f));
    manager.saveOutputVolume();
    EXPECT_EQ(manager.lastOutputVolumeLevel(), 0.4f);
    ASSERT_TRUE(manager.setOutputVolume(0.9f));
    backend->failVolumeWrites(true);
    manager.restoreOutputVolume();
    EXPECT_EQ(manager.lastOutputVolumeLevel(), 0.4f) << "a failed restore keeps the level";
    backend->failVolumeWrites(false);
    manager.restoreOutputVolume();
    EXPECT_FALSE(manager.lastOutputVolumeLevel());
    EXPECT_FLOAT_EQ(backend->sink(QStringLiteral("speaker"))->volume, 0.4f);

    backend->setSources({}, std::nullopt);
    const auto noDevice = manager.setInputVolume(1.0f);
    ASSERT_FALSE(noDevice);
    EXPECT_EQ(noDevice.error().kind, AudioManager::Errors::Kind::noDevice);
}

} // namespace
