#pragma once

// The second onboarding page: the language the user dictates in. It shows the active mode's
// language; the first time it is shown in a window it selects the user's own language when the
// catalogue knows it. Every choice is written into the active mode at once, so coming back to
// the page shows what the user chose. "Continue" only moves on. Main thread.

#include "Views/Onboarding/OnboardingContext.h"

#include <QWidget>
#include <functional>

class OnboardingButton;
class OnboardingFlow;
class QComboBox;
class QLabel;

class LanguagePage : public QWidget {
    Q_OBJECT
public:
    LanguagePage(const OnboardingContext& context, OnboardingFlow& flow, std::function<void()> onComplete,
                 QWidget* parent = nullptr);

    QComboBox* languagePicker() const { return picker_; }
    OnboardingButton* continueButton() const { return continueButton_; }

private:
    void select(const QString& languageID);

    ModeManager& modeManager_;
    QComboBox* picker_;
    QLabel* error_;
    OnboardingButton* continueButton_;
};
