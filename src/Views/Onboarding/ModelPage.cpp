/*
 * Offers the recommended model, follows its download and stores it in the active mode. Clicks, the
 * manager's signals and the completion event are all fed into state_, and refresh() then copies
 * the button and message from state_ to the widgets. A download can be started from the card or
 * from the main button; both ways mark the state and call storeWhenOnDisk before the manager is
 * asked to download. Once the download is complete, the main button saves the mode and moves on.
 */
#include "Views/Onboarding/ModelPage.h"

#include "Core/AppEvents.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Views/Onboarding/ModelDownloadControl.h"
#include "Views/Onboarding/OnboardingKit.h"
#include "Views/Onboarding/RecommendedModelChoice.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

// The order of the members in the class matters here: state_ starts from isSelectedOnDisk(), which
// reads modelManager_ and selectedModel_, and selectedModel_ comes from modeManager_. Those must
// stay declared before state_.
ModelPage::ModelPage(const OnboardingContext& context, std::function<void()> onComplete,
                     std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), modeManager_(context.modeManager), modelManager_(context.modelManager),
      onComplete_(std::move(onComplete)), selectedModel_(modeManager_.recommendedVoiceModel()),
      state_(isSelectedOnDisk()), control_(new ModelDownloadControl(modelManager_, selectedModel_)),
      primary_(new OnboardingButton(QString())), message_(OnboardingKit::messageLabel()) {
    OnboardingPageLayout layout(
        this, QStringLiteral("We recommend the ") + selectedModel_.name + QStringLiteral(" model"),
        QStringLiteral("Based on your language selection and your computer"));
    control_->setMinimumWidth(420);
    control_->setMaximumWidth(450);
    layout.add(control_, 20);
    layout.add(message_);
    QPushButton* back = OnboardingKit::secondaryButton(QStringLiteral("Back"));
    layout.finish({back, primary_});

    connect(back, &QPushButton::clicked, this, std::move(onBack));
    connect(primary_, &QPushButton::clicked, this, &ModelPage::primaryTapped);
    // The card sends this before it calls downloadModel(), so a download that fails at once
    // reports its failure after the state was marked as started, and its message is not
    // overwritten.
    connect(control_, &ModelDownloadControl::downloadStarted, this, [this] {
        state_.downloadStarted();
        refresh();
        RecommendedModelChoice::storeWhenOnDisk(modeManager_, modelManager_, selectedModel_);
    });
    connect(&modelManager_, &ModelManager::downloadStateChanged, this, [this](const QString& id) {
        if (id == selectedModel_.id) {
            // Passes both the progress and a fresh look at the disk, so the state does not have to
            // judge by the progress figure alone.
            state_.downloadStateChanged(modelManager_.downloadProgress(selectedModel_), isSelectedOnDisk());
            refresh();
        }
    });
    connect(&modelManager_, &ModelManager::downloadFailed, this,
            [this](const QString& id, const QString& reason) {
                if (id == selectedModel_.id) {
                    state_.downloadFailed(reason);
                    refresh();
                }
            });
    // Posted from the thread the download finished on: the page is looked at on its own thread.
    QPointer<ModelPage> guard(this);
    // The event's value is ignored: whichever model finished, the disk is checked for the selected
    // one.
    downloadComplete_ = observeNotificationScoped(AppEvent::modelDownloadComplete, [guard](const QVariant&) {
        QMetaObject::invokeMethod(
            guard.data(),
            [guard] {
                if (guard) {
                    guard->state_.downloadCompleted(guard->isSelectedOnDisk());
                    guard->refresh();
                }
            },
            Qt::QueuedConnection);
    });
    refresh();
}

// Asks the manager for its list of voice models anew at each call and compares ids, so a file
// removed in the meantime is noticed.
bool ModelPage::isSelectedOnDisk() const {
    const std::vector<Model> onDisk = modelManager_.getVoiceModelsInAppFolder();
    return std::any_of(onDisk.begin(), onDisk.end(),
                       [this](const Model& model) { return model.id == selectedModel_.id; });
}

void ModelPage::primaryTapped() {
    // The button has two roles. Until the download is complete a press starts it and returns;
    // moving on takes a later press.
    if (!state_.isDownloadComplete()) {
        state_.downloadStarted();
        refresh();
        RecommendedModelChoice::storeWhenOnDisk(modeManager_, modelManager_, selectedModel_);
        modelManager_.downloadModel(selectedModel_);
        return;
    }
    // The disk is checked again at the click, because the file may have gone since the state was
    // last updated. When the state refuses, nothing is saved and the page stays.
    if (!state_.continueTapped(isSelectedOnDisk())) {
        refresh();
        return;
    }
    // The active mode is read at the click, so other changes made to it since the page opened are
    // kept; only the voice model is replaced.
    Mode mode = modeManager_.activeMode();
    mode.voiceModelID = selectedModel_.id;
    if (!modeManager_.saveMode(mode)) {
        // Written straight to the label, not into state_. Calling refresh() here would replace it
        // with the state's own message, and the next refresh does so anyway.
        OnboardingKit::showMessage(message_, QStringLiteral("The model could not be saved in the mode."),
                                   true);
        return;
    }
    onComplete_();
}

// Has to follow each change to state_, since nothing else carries the state's title, enabled flag
// and message to the widgets.
void ModelPage::refresh() {
    const ModelPageState::PrimaryButton button = state_.primaryButton();
    primary_->setTitle(button.title);
    primary_->setEnabled(button.enabled);
    OnboardingKit::showMessage(message_, state_.message(), state_.messageIsError());
}
