#pragma once

// The fourth onboarding page: the microphone dictation records from, from the sound server's
// input devices, or the system's default input ("Always use default", on by default, which
// disables the list). Both choices are the audio manager's own settings, stored the moment they
// change. Recording needs no permission on this desktop; "Continue" moves on. Main thread.

#include "Views/Onboarding/OnboardingContext.h"

#include <QWidget>
#include <functional>

class AudioManager;
class OnboardingButton;
class QComboBox;
class QLabel;
class SwitchButton;

class AudioDevicePage : public QWidget {
    Q_OBJECT
public:
    AudioDevicePage(const OnboardingContext& context, std::function<void()> onComplete,
                    std::function<void()> onBack, QWidget* parent = nullptr);

    QComboBox* devicePicker() const { return devices_; }
    SwitchButton* defaultSwitch() const { return useDefault_; }
    OnboardingButton* continueButton() const { return continue_; }

private:
    void rebuildDevices();
    void refresh();
    void continueTapped();

    AudioManager& audioManager_;
    std::function<void()> onComplete_;
    QComboBox* devices_;
    SwitchButton* useDefault_;
    OnboardingButton* continue_;
    QLabel* message_;
};
