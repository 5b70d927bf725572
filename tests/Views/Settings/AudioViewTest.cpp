// The audio page over the real audio manager and a sound-server double: its defaults, the device
// picker (usable only without the system default, real devices only), a choice that survives the
// manager's periodic check with no write going back and forth, and the sound effects.

#include "Views/Settings/AudioView.h"

#include "Audio/AudioManager.h"
#include "Views/Kit/ElidingComboBox.h"
#include "Views/Kit/SwitchButton.h"
#include "support/SettingsWindowRig.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test opens its own page over this rig and keeps it in a local pointer, so the page is
// destroyed before the rig whose audio manager it was given. The stored values a page starts from
// are therefore whatever was written before openPage is called.
class AudioViewTest : public testing::Test {
protected:
    // Two sources, with "mic" as the server's default, and the same id stored as the selection.
    // Choosing the second entry later is thus a real change from "mic" to "usb", and falling back
    // to the default can be told from keeping the choice.
    void SetUp() override {
        settings.rig.backend->setSources(
            {{QStringLiteral("mic"), QStringLiteral("Built-in Microphone"), 1, {}},
             {QStringLiteral("usb"), QStringLiteral("USB Headset"), 2, {}}},
            QStringLiteral("mic"));
        AudioSettings::selectedDeviceID.write(QStringLiteral("mic"));
    }

    std::unique_ptr<AudioView> openPage() {
        auto page = std::make_unique<AudioView>(settings.rig.delegate->audioManager());
        page->resize(700, 600);
        page->show();
        // The tests address the second entry by its index and read the current text, so the page
        // is handed over only after both devices have been waited for.
        TestEnvironment::waitUntil([&] { return page->devicePicker()->count() == 2; });
        return page;
    }

    SettingsWindowRig settings;
};

TEST_F(AudioViewTest, BeforeAnyChangeThePageShowsTheDefaults) {
    const auto page = openPage();
    struct Case {
        const char* key;
        bool on;
    };
    // Each row is a key and the state its switch must show while nothing is stored under that key.
    // The selected device is not in the table, since SetUp writes it.
    for (const Case c : {Case{"useDefaultAudioDevice", true}, Case{"adjustInputVolume", true},
                         Case{"adjustOutputVolume", false}, Case{"useAudioEngine", true},
                         Case{"enableSoundEffects", true}}) {
        ASSERT_NE(page->switchFor(QString::fromUtf8(c.key)), nullptr) << c.key;
        EXPECT_EQ(page->switchFor(QString::fromUtf8(c.key))->isChecked(), c.on) << c.key;
        // Showing a default must not store it: the switch may be on while its key is still absent.
        EXPECT_FALSE(UserDefaults::standard().contains(QString::fromUtf8(c.key))) << c.key;
    }
    // Compared with the slider's own maximum, so the check for full volume does not depend on the
    // range the slider uses.
    EXPECT_EQ(page->volumeSlider()->value(), page->volumeSlider()->maximum());
    EXPECT_FALSE(page->devicePicker()->isEnabled()) << "the system default is used";
    // Though disabled, the picker still names the device in use.
    EXPECT_EQ(page->devicePicker()->currentText(), QStringLiteral("Built-in Microphone"));
}

TEST_F(AudioViewTest, AChosenDeviceSurvivesTheManagersCheckWithoutWritesBackAndForth) {
    const auto page = openPage();
    // The switch starts on, so one click turns the system default off and the picker becomes
    // usable.
    QTest::mouseClick(page->switchFor(QStringLiteral("useDefaultAudioDevice")), Qt::LeftButton);
    ASSERT_TRUE(page->devicePicker()->isEnabled());

    // The choice and all three checks run inside the counted callback. If the manager put "mic"
    // back, or the page answered a check by storing its choice again, the count would go above
    // one.
    const int writes = SettingsWindowRig::writesOf(QStringLiteral("selectedDeviceID"), [&] {
        // Setting the index from code does not emit activated, which Qt keeps for a choice made by
        // the user, so the signal is emitted by hand after it.
        page->devicePicker()->setCurrentIndex(1);
        Q_EMIT page->devicePicker()->activated(1);
        for (int check = 0; check < 3; ++check) {
            // What the manager does every five seconds.
            settings.rig.delegate->audioManager().refreshAudioInputDevices();
            settings.rig.delegate->audioManager().validateSelectedDevice();
            // Whatever a check has queued runs before the next check, and so still within the
            // count.
            TestEnvironment::processEvents();
        }
    });
    EXPECT_EQ(AudioSettings::selectedDeviceID.read(), QStringLiteral("usb"));
    EXPECT_EQ(writes, 1) << "the choice, once";
    EXPECT_EQ(page->devicePicker()->currentText(), QStringLiteral("USB Headset"));

    // Back on the system default, the manager's check takes over and the greyed picker shows it.
    QTest::mouseClick(page->switchFor(QStringLiteral("useDefaultAudioDevice")), Qt::LeftButton);
    // With the system default on again, the same check that left "usb" alone now replaces it with
    // the server's default, "mic".
    settings.rig.delegate->audioManager().validateSelectedDevice();
    TestEnvironment::processEvents();
    EXPECT_EQ(AudioSettings::selectedDeviceID.read(), QStringLiteral("mic"));
    EXPECT_EQ(page->devicePicker()->currentText(), QStringLiteral("Built-in Microphone"));
    EXPECT_FALSE(page->devicePicker()->isEnabled());
}

TEST_F(AudioViewTest, TheVolumeIsStoredWhenLetGoAndGreyedWithoutSoundEffects) {
    const auto page = openPage();
    QSlider* slider = page->volumeSlider();
    // At full volume the handle sits at the right end, so the press at width - 2 takes hold of it.
    // The drag then passes the middle and ends at x = 1, the lowest value. A page that stored each
    // move would write more than once.
    const int writes = SettingsWindowRig::writesOf(QStringLiteral("soundEffectVolume"), [&] {
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() - 2, slider->height() / 2));
        QTest::mouseMove(slider, QPoint(slider->width() / 2, slider->height() / 2));
        QTest::mouseMove(slider, QPoint(1, slider->height() / 2));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(1, slider->height() / 2));
    });
    EXPECT_EQ(writes, 1) << "one write when the drag ends";
    EXPECT_EQ(AudioView::soundEffectVolume.read(), 0.0);
    // A key press has no release to wait for, so the new value must be stored at once.
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(AudioView::soundEffectVolume.read(), 1.0);

    QTest::mouseClick(page->switchFor(QStringLiteral("enableSoundEffects")), Qt::LeftButton);
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_FALSE(AudioView::enableSoundEffects.read());
    QTest::mouseClick(page->switchFor(QStringLiteral("enableSoundEffects")), Qt::LeftButton);
    EXPECT_TRUE(slider->isEnabled());
    // Switching the effects off and on again leaves the volume as it was, at its maximum.
    EXPECT_EQ(slider->value(), slider->maximum());
}

// A chosen microphone that is unplugged stays named in the picker, and inputs that share a
// description are told apart, as the sound server's devices change under the page.
TEST_F(AudioViewTest, TheChosenMicrophoneIsNamedWhileAwayAndTwinInputsAreToldApart) {
    const auto page = openPage();
    // The system default has to be off first, or the manager's check would replace the chosen
    // "usb" with "mic".
    QTest::mouseClick(page->switchFor(QStringLiteral("useDefaultAudioDevice")), Qt::LeftButton);
    page->devicePicker()->setCurrentIndex(1);
    Q_EMIT page->devicePicker()->activated(1);
    AudioManager& audio = settings.rig.delegate->audioManager();
    // Plays one change of the server's devices through to the page: new sources, the manager's
    // refresh and check, then the events they cause. The server's default stays "mic" throughout,
    // so a chosen device that is lost could be replaced by it, which the test rules out.
    const auto serverHas = [&](std::vector<AudioSourceInfo> sources) {
        settings.rig.backend->setSources(std::move(sources), QStringLiteral("mic"));
        audio.refreshAudioInputDevices();
        audio.validateSelectedDevice();
        TestEnvironment::processEvents();
    };
    // The picker is read anew on each call, in the order shown, because its entries change with
    // every serverHas.
    const auto entries = [&] {
        QStringList texts;
        for (int i = 0; i < page->devicePicker()->count(); ++i) {
            texts << page->devicePicker()->itemText(i);
        }
        return texts;
    };
    const AudioSourceInfo mic{QStringLiteral("mic"), QStringLiteral("Built-in Microphone"), 1, {}};
    serverHas({mic, {QStringLiteral("usb"), QStringLiteral("USB Headset"), 2, {}}});

    serverHas({mic});
    EXPECT_EQ(entries(), (QStringList{"Built-in Microphone", "USB Headset (not connected)"}));
    EXPECT_EQ(page->devicePicker()->currentText(), QStringLiteral("USB Headset (not connected)"));
    EXPECT_EQ(AudioSettings::selectedDeviceID.read(), QStringLiteral("usb")) << "the choice stays";

    // A name too long for the picker keeps its end, which says the device is away.
    const QString longName = QStringLiteral("USB Headset with a Rather Long Product Name of Its Maker");
    // The headset comes back under the long name before it is unplugged again, since only a
    // connected device tells the page its name. The name kept for the absent device is the last
    // one seen.
    serverHas({mic, {QStringLiteral("usb"), longName, 2, {}}});
    serverHas({mic});
    // The shown text is the shortened one, with the ellipsis ahead of the suffix, while the
    // tooltip carries the whole name.
    const QString shown = page->devicePicker()->shownText();
    EXPECT_TRUE(shown.contains(u'…')) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("(not connected)"))) << shown.toStdString();
    EXPECT_EQ(page->devicePicker()->toolTip(), longName + QStringLiteral(" (not connected)"));

    // The id "usb" returns beside a second device with the same description. Both get their id in
    // brackets, the microphone's unique name stays bare, and the selection follows the id, not the
    // text.
    serverHas({mic,
               {QStringLiteral("usb"), QStringLiteral("USB Headset"), 2, {}},
               {QStringLiteral("usb.2"), QStringLiteral("USB Headset"), 3, {}}});
    EXPECT_EQ(entries(), (QStringList{"Built-in Microphone", "USB Headset (usb)", "USB Headset (usb.2)"}));
    EXPECT_EQ(page->devicePicker()->currentText(), QStringLiteral("USB Headset (usb)"));
}

} // namespace
