/*
 * Lets the user pick a microphone or the default one, and obtains the permission to record before
 * going on. The stored AudioSettings values are what counts: the controls write them, and each
 * change of them, from here or elsewhere, comes back through refresh, which sets the controls.
 * Signal blockers keep that way back from writing again. A change of the device list goes through
 * rebuildDevices, which ends in refresh too.
 */
#include "Views/Onboarding/AudioDevicePage.h"

#include "Audio/AudioManager.h"
#include "Views/Kit/SwitchButton.h"
#include "Views/Kit/WheelNeedsFocus.h"
#include "Views/Onboarding/OnboardingKit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

AudioDevicePage::AudioDevicePage(const OnboardingContext& context, std::function<void()> onComplete,
                                 std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), audioManager_(context.audioManager), onComplete_(std::move(onComplete)),
      devices_(new QComboBox), useDefault_(new SwitchButton(QStringLiteral("Always use default"))),
      continue_(new OnboardingButton(QString())), message_(OnboardingKit::messageLabel()) {
    OnboardingPageLayout layout(this, QStringLiteral("Select your Microphone"),
                                QStringLiteral("Using the default microphone is recommended"));
    WheelNeedsFocus::apply(devices_);
    devices_->setAccessibleName(QStringLiteral("Microphone"));
    devices_->setFixedWidth(300);
    QFont font = devices_->font();
    font.setPixelSize(15);
    devices_->setFont(font);
    layout.add(devices_, 20);

    auto* defaultRow = new QWidget;
    defaultRow->setFixedWidth(300);
    auto* rowLayout = new QHBoxLayout(defaultRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    QLabel* label = OnboardingKit::subtitle(QStringLiteral("Always use default"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    rowLayout->addWidget(label, 1);
    rowLayout->addWidget(useDefault_);
    layout.add(defaultRow, 12);
    layout.add(message_);
    QPushButton* back = OnboardingKit::secondaryButton(QStringLiteral("Back"));
    layout.finish({back, continue_});

    connect(back, &QPushButton::clicked, this, std::move(onBack));
    connect(continue_, &QPushButton::clicked, this, &AudioDevicePage::continueTapped);
    // activated is emitted only for a choice made by the user, not when refresh sets the index. An
    // entry without an id, or the one already stored, writes nothing.
    connect(devices_, &QComboBox::activated, this, [this](int index) {
        const QString chosen = devices_->itemData(index).toString();
        if (!chosen.isEmpty() && chosen != AudioSettings::selectedDeviceID.read()) {
            AudioSettings::selectedDeviceID.write(chosen);
        }
    });
    // toggled also fires when code changes the switch, which is why refresh blocks it; the
    // comparison skips writing a value that is already stored.
    connect(useDefault_, &QAbstractButton::toggled, this, [](bool on) {
        if (AudioSettings::useDefaultAudioDevice.read() != on) {
            AudioSettings::useDefaultAudioDevice.write(on);
        }
    });
    connect(&audioManager_, &AudioManager::audioInputDevicesUpdatedStampChanged, this,
            &AudioDevicePage::rebuildDevices);
    // The signal reports every changed key, so the handler picks out the two that this page shows.
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == AudioSettings::selectedDeviceID.name() ||
            key == AudioSettings::useDefaultAudioDevice.name()) {
            refresh();
        }
    });
    // Fills the list with the devices known now, then asks the manager to look again. The
    // connection above is already in place, so an update during that call is not missed.
    rebuildDevices();
    audioManager_.refreshAudioInputDevices();
    // The title is set only here, while the click checks the permission anew. If it was granted in
    // the meantime, "Grant Record permission" goes straight on.
    continue_->setTitle(audioManager_.microphoneAuthorizationStatus()
                            ? QStringLiteral("Continue")
                            : QStringLiteral("Grant Record permission"));
}

void AudioDevicePage::rebuildDevices() {
    // Clearing and filling a combo box moves its current index; the blocker keeps those steps from
    // being signalled.
    const QSignalBlocker blocker(devices_);
    devices_->clear();
    for (const AudioDevice& device : audioManager_.audioInputDevices()) {
        // The unique id stored with the name is what refresh searches for and what a choice writes
        // to the settings.
        devices_->addItem(device.name, device.uniqueID);
    }
    refresh();
}

void AudioDevicePage::refresh() {
    const QSignalBlocker blockDevices(devices_);
    const QSignalBlocker blockSwitch(useDefault_);
    // findData gives -1 for a stored device that is not connected, and the box then shows no
    // selection. The setting stays untouched, so the device is selected again when it returns to
    // the list.
    devices_->setCurrentIndex(devices_->findData(AudioSettings::selectedDeviceID.read()));
    const bool useDefault = AudioSettings::useDefaultAudioDevice.read();
    useDefault_->setChecked(useDefault);
    // With three devices and the default switched on the box is disabled; switched off it is
    // enabled, unless the list is empty.
    devices_->setEnabled(!useDefault && devices_->count() > 0);
    if (devices_->count() == 0) {
        OnboardingKit::showMessage(message_, QStringLiteral("No microphone is connected."), true);
    } else {
        // Clears whatever the line said, including a refusal shown by continueTapped.
        OnboardingKit::showMessage(message_, QString(), false);
    }
}

void AudioDevicePage::continueTapped() {
    if (audioManager_.microphoneAuthorizationStatus()) {
        onComplete_();
        return;
    }
    // The answer may come after the page is gone, so the callback holds a guarded pointer instead
    // of the page itself.
    QPointer<AudioDevicePage> guard(this);
    audioManager_.requestMicrophoneAccess([guard](bool granted) {
        // Queued, so the answer is handled in the page's thread, whichever thread the callback
        // runs on.
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, granted] {
                if (!guard) {
                    return;
                }
                if (granted) {
                    guard->onComplete_();
                } else {
                    // The page stays open after a refusal, and the next click checks the
                    // permission and asks again.
                    OnboardingKit::showMessage(
                        guard->message_, QStringLiteral("parlavinetto may not record from the microphone."),
                        true);
                }
            },
            Qt::QueuedConnection);
    });
}
