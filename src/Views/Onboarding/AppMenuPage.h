#pragma once

// The sixth onboarding page: where parlavinetto lives. It asks the user to open the settings
// from the icon in the system tray and moves on by itself as soon as the settings window is
// shown; on a desktop without a system tray it says how to open the settings instead. "Next"
// moves on without that, "Back" goes back. Main thread.

#include "Core/NotificationCenter.h"
#include "Views/Onboarding/OnboardingContext.h"

#include <QWidget>
#include <functional>

class QLabel;

class AppMenuPage : public QWidget {
    Q_OBJECT
public:
    // The line under the title, with and without a system tray.
    static QString instruction(bool hasStatusArea);

    AppMenuPage(const OnboardingContext& context, std::function<void()> onComplete,
                std::function<void()> onBack, QWidget* parent = nullptr);

    QLabel* instructionLabel() const { return instruction_; }

private:
    QLabel* instruction_;
    Observation settingsPresented_;
};
