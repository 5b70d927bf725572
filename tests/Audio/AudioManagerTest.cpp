/*
 * Checks how the audio manager lists inputs, keeps the stored device choice, picks the input for a
 * recording, and saves and restores volumes. A fake backend plays the sound server: a test changes
 * its sources, default or failures, calls the manager, then reads the result from the settings or
 * the fake. The device choice lives in the global audio settings, so the fixture resets it before
 * each test. The device list arrives through the event loop, while validation and the recording
 * choice work without waiting for it.
 */
#include "Audio/AudioManager.h"

#include "support/FakeAudioBackend.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Builds an input whose name and index are easy to recognise: index 7 becomes "Device 7". The
// first argument is the name the manager later reports as uniqueID.
AudioSourceInfo source(const char* name, uint32_t index) {
    return AudioSourceInfo{QString::fromLatin1(name), QStringLiteral("Device %1").arg(index), index,
                           AudioStreamFormat{AudioSampleType::int16, 44100, 2}};
}

class AudioManagerTest : public ::testing::Test {
protected:
    // Settings outlive a single test, so each one starts with no stored choice, following the
    // default, with "builtin" as the default and "usb" beside it.
    void SetUp() override {
        AudioSettings::selectedDeviceID.write(QString());
        AudioSettings::useDefaultAudioDevice.write(true);
        backend->setSources({source("builtin", 0), source("usb", 7)}, QStringLiteral("builtin"));
    }
    // Created as a member initialiser, so it exists before SetUp fills it, and each test gets its
    // own.
    std::shared_ptr<FakeAudioBackend> backend = std::make_shared<FakeAudioBackend>();
};

TEST_F(AudioManagerTest, ListsInputsKeyedByNameAfterTheQueuedRefresh) {
    AudioManager manager(backend);
    // The constructor only queues the refresh. Until events are processed the list is empty, and
    // no device can be selected from it.
    EXPECT_TRUE(manager.audioInputDevices().empty());
    EXPECT_FALSE(manager.getSelectedDevice());
    TestEnvironment::processEvents();
    ASSERT_EQ(manager.audioInputDevices().size(), 2u);
    EXPECT_EQ(manager.audioInputDevices()[0].id, 0u);
    EXPECT_EQ(manager.audioInputDevices()[1].uniqueID, QStringLiteral("usb"));
    EXPECT_EQ(manager.audioInputDevices()[1].name, QStringLiteral("Device 7"));
    EXPECT_FALSE(manager.audioInputDevicesUpdatedStamp().isEmpty());

    // The setting is read at the time of the call, so writing it is enough to change the selected
    // device without another refresh.
    AudioSettings::selectedDeviceID.write(QStringLiteral("usb"));
    ASSERT_TRUE(manager.getSelectedDevice());
    EXPECT_EQ(manager.getSelectedDevice()->id, 7u);
}

TEST_F(AudioManagerTest, TheChoiceFollowsTheDefaultInputButIsNeverReplacedByAMonitorOrAnotherDevice) {
    AudioManager manager(backend);
    // Called before any event is processed, so validation cannot depend on the queued device list.
    manager.validateSelectedDevice();
    EXPECT_EQ(AudioSettings::selectedDeviceID.read(), QStringLiteral("builtin"));

    backend->setSources({source("builtin", 0), source("usb", 7)}, QStringLiteral("usb"));
    manager.validateSelectedDevice();
    EXPECT_EQ(AudioSettings::selectedDeviceID.read(), QStringLiteral("usb"));

    // The microphone goes: the server's default becomes the speaker's monitor, which is no input.
    backend->setSources({source("builtin", 0)}, QStringLiteral("speaker.monitor"));
    manager.validateSelectedDevice();
    EXPECT_EQ(AudioSettings::selectedDeviceID.read(), QStringLiteral("usb"));
    // Even with no input left the last choice stays, since a monitor is not accepted as a
    // replacement.
    backend->setSources({}, QStringLiteral("speaker.monitor"));
    manager.validateSelectedDevice();
    EXPECT_EQ(AudioSettings::selectedDeviceID.read(), QStringLiteral("usb"));

    // From here the default is no longer followed, so "builtin" being the default must not
    // displace "usb".
    AudioSettings::useDefaultAudioDevice.write(false);
    backend->setSources({source("builtin", 0), source("usb", 7)}, QStringLiteral("builtin"));
    manager.validateSelectedDevice();
    EXPECT_EQ(AudioSettings::selectedDeviceID.read(), QStringLiteral("usb"))
        << "a chosen device stays chosen";

    backend->setSources({source("builtin", 0)}, QStringLiteral("builtin"));
    manager.validateSelectedDevice();
    EXPECT_EQ(AudioSettings::selectedDeviceID.read(), QStringLiteral("usb"))
        << "an unplugged choice is kept for when it comes back";

    backend->setServerRunning(false);
    manager.validateSelectedDevice();
    EXPECT_EQ(AudioSettings::selectedDeviceID.read(), QStringLiteral("usb")) << "no server: nothing changes";
}

TEST_F(AudioManagerTest, ARecordingOpensTheChosenInputOrTheDefaultOneWhileItIsAway) {
    // defaultSource is what the server names as its default, possibly a monitor. opened is the
    // uniqueID expected for the recording, with nullopt when no input can be found.
    struct Case {
        const char* label;
        bool useDefault;
        std::vector<AudioSourceInfo> inputs;
        std::optional<QString> defaultSource;
        std::optional<QString> opened;
    };
    // The stored choice is "usb" in each case. A usable choice wins, then the default input; when
    // the default is a monitor, the input that is listed is taken, and with no inputs the answer
    // is empty.
    const Case cases[] = {
        {"chosen device there", false, {source("builtin", 0), source("usb", 7)}, "builtin", "usb"},
        {"chosen device away", false, {source("builtin", 0)}, "builtin", "builtin"},
        {"following the default", true, {source("builtin", 0), source("usb", 7)}, "builtin", "builtin"},
        {"default is a monitor", true, {source("builtin", 0)}, "speaker.monitor", "builtin"},
        {"away, default is a monitor", false, {source("builtin", 0)}, "speaker.monitor", "builtin"},
        {"no input at all", false, {}, "speaker.monitor", std::nullopt},
    };
    AudioManager manager(backend);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AudioSettings::useDefaultAudioDevice.write(c.useDefault);
        AudioSettings::selectedDeviceID.write(QStringLiteral("usb"));
        backend->setSources(c.inputs, c.defaultSource);
        const auto device = manager.recordingInputDevice();
        // The device is turned into an optional name so that a missing device compares with
        // nullopt instead of being dereferenced.
        EXPECT_EQ(device ? std::optional<QString>(device->uniqueID) : std::nullopt, c.opened);
        // Falling back is a decision for one recording; the stored choice must survive it.
        EXPECT_EQ(AudioSettings::selectedDeviceID.read(), QStringLiteral("usb"));
    }
    backend->setServerRunning(false);
    EXPECT_FALSE(manager.recordingInputDevice());
}

TEST_F(AudioManagerTest, VolumesAreClampedAndTheOutputVolumeComesBack) {
    AudioManager manager(backend);
    // Volumes are limited to 0 through 1 before they reach the backend: 1.5 becomes 1.0 and -0.2
    // becomes 0.0.
    ASSERT_TRUE(manager.setInputVolume(QStringLiteral("usb"), 1.5f));
    EXPECT_EQ(backend->sourceVolumeOf(QStringLiteral("usb")), 1.0f);
    ASSERT_TRUE(manager.setInputVolume(QStringLiteral("usb"), -0.2f));
    EXPECT_EQ(backend->sourceVolumeOf(QStringLiteral("usb")), 0.0f);
    EXPECT_FALSE(backend->sourceVolumeOf(QStringLiteral("builtin"))) << "the default input is left alone";

    manager.restoreOutputVolume(); // nothing saved: nothing happens
    EXPECT_EQ(backend->sink(QStringLiteral("speaker"))->volume, 1.0f);
    ASSERT_TRUE(manager.setOutputVolume(0.4f));
    manager.saveOutputVolume();
    EXPECT_EQ(manager.lastOutputVolumeLevel(), 0.4f);
    ASSERT_TRUE(manager.setOutputVolume(0.9f));
    // The saved 0.4 is dropped only once it has been written back. A failed write keeps it, so the
    // later attempt can still bring the output from 0.9 down to 0.4.
    backend->failVolumeWrites(true);
    manager.restoreOutputVolume();
    EXPECT_EQ(manager.lastOutputVolumeLevel(), 0.4f) << "a failed restore keeps the level";
    backend->failVolumeWrites(false);
    manager.restoreOutputVolume();
    EXPECT_FALSE(manager.lastOutputVolumeLevel());
    EXPECT_FLOAT_EQ(backend->sink(QStringLiteral("speaker"))->volume, 0.4f);

    // An unknown source is reported as noDevice rather than passing as a success.
    const auto noDevice = manager.setInputVolume(QStringLiteral("gone"), 1.0f);
    ASSERT_FALSE(noDevice);
    EXPECT_EQ(noDevice.error().kind, AudioManager::Errors::Kind::noDevice);
}

TEST_F(AudioManagerTest, TheSavedInputVolumeComesBackOnce) {
    AudioManager manager(backend);
    manager.restoreInputVolume(); // nothing saved: nothing happens
    EXPECT_FALSE(backend->sourceVolumeOf(QStringLiteral("usb")));
    ASSERT_TRUE(manager.setInputVolume(QStringLiteral("usb"), 0.6f));
    manager.saveInputVolume(QStringLiteral("usb"));
    ASSERT_TRUE(manager.setInputVolume(QStringLiteral("usb"), 1.0f));
    // Restoring uses up the saved value. The 0.9 set afterwards therefore survives the second
    // restore, where a kept value would have put 0.6 back.
    manager.restoreInputVolume();
    EXPECT_FLOAT_EQ(*backend->sourceVolumeOf(QStringLiteral("usb")), 0.6f);
    ASSERT_TRUE(manager.setInputVolume(QStringLiteral("usb"), 0.9f));
    manager.restoreInputVolume();
    EXPECT_FLOAT_EQ(*backend->sourceVolumeOf(QStringLiteral("usb")), 0.9f) << "restored only once";

    manager.saveInputVolume(QStringLiteral("gone")); // cannot be read: nothing to restore
    manager.restoreInputVolume();
    EXPECT_FALSE(backend->sourceVolumeOf(QStringLiteral("gone")));
}

} // namespace
