#pragma once

// The third onboarding page: the speech model recommended for the language just chosen and for
// this processor, its download with its progress, and "Continue". The model becomes the active
// mode's speech model as soon as a download started here puts its file on disk (so also when the
// user leaves before "Continue", see RecommendedModelChoice), and on "Continue" once its file is
// on disk. A failed or stopped download gives the button back and says why. "Back" is there at
// any time; a running download goes on. Main thread.

#include "Core/NotificationCenter.h"
#include "Models/Model.h"
#include "Views/Onboarding/ModelPageState.h"
#include "Views/Onboarding/OnboardingContext.h"

#include <QWidget>
#include <functional>

class ModelDownloadControl;
class OnboardingButton;
class QLabel;

class ModelPage : public QWidget {
    Q_OBJECT
public:
    ModelPage(const OnboardingContext& context, std::function<void()> onComplete,
              std::function<void()> onBack, QWidget* parent = nullptr);

    const Model& selectedModel() const { return selectedModel_; }
    const ModelPageState& state() const { return state_; }
    OnboardingButton* primaryButton() const { return primary_; }
    ModelDownloadControl* downloadControl() const { return control_; }
    QLabel* message() const { return message_; }

private:
    bool isSelectedOnDisk() const;
    void primaryTapped();
    void refresh();

    ModeManager& modeManager_;
    ModelManager& modelManager_;
    std::function<void()> onComplete_;
    Model selectedModel_;
    ModelPageState state_;
    ModelDownloadControl* control_;
    OnboardingButton* primary_;
    QLabel* message_;
    Observation downloadComplete_;
};
