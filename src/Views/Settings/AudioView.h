#pragma once

// The "Audio" page: the microphone (a device of the sound server, or the system's default
// input), the options recording reads when it starts (raise the input volume, mute the output
// while recording, the new audio engine) and the sound effects with their volume. Every control
// stores its setting when the user changes it, and only then: the device list refreshing every
// few seconds, or the audio manager updating the chosen device, never writes anything back. A
// chosen device that is not connected shows as such (see InputDeviceChoices).
// Main thread.

#include "Platform/UserDefaults.h"
#include "Views/Settings/InputDeviceChoices.h"

#include <QWidget>

class AudioManager;
class ElidingComboBox;
class QSlider;
class SwitchButton;

class AudioView : public QWidget {
    Q_OBJECT
public:
    inline static const DefaultsKey<bool> enableSoundEffects{"enableSoundEffects", true};
    inline static const DefaultsKey<double> soundEffectVolume{"soundEffectVolume", 1.0};

    explicit AudioView(AudioManager& audioManager, QWidget* parent = nullptr);

    ElidingComboBox* devicePicker() const { return devices_; }
    QSlider* volumeSlider() const { return volume_; }
    SwitchButton* switchFor(const QString& key) const;

private:
    SwitchButton* makeSwitch(const DefaultsKey<bool>& key, const QString& label);
    // The picker's entries, rebuilt only when they changed, with the stored choice selected.
    void showDevices();
    void refresh();

    AudioManager& audioManager_;
    ElidingComboBox* devices_;
    QSlider* volume_;
    QList<std::pair<const DefaultsKey<bool>*, SwitchButton*>> switches_;
    std::vector<InputDeviceChoice> shownDevices_;
};
