/*
 * Fills a picker from the language catalogue and stores each choice at once. The constructor first
 * shows the active mode's language, then applies the detected one if the flow has not done so
 * before. Detection and the user's own picks both go through select(), which moves the picker,
 * stores the language and shows or clears the error.
 */
#include "Views/Onboarding/LanguagePage.h"

#include "Models/Language.h"
#include "Modes/ModeManager.h"
#include "Views/Kit/WheelNeedsFocus.h"
#include "Views/Onboarding/LanguageChoice.h"
#include "Views/Onboarding/OnboardingFlow.h"
#include "Views/Onboarding/OnboardingKit.h"

#include <QComboBox>
#include <QPushButton>

LanguagePage::LanguagePage(const OnboardingContext& context, OnboardingFlow& flow,
                           std::function<void()> onComplete, QWidget* parent)
    : QWidget(parent), modeManager_(context.modeManager), picker_(new QComboBox),
      error_(OnboardingKit::messageLabel()),
      continueButton_(new OnboardingButton(QStringLiteral("Continue"))) {
    OnboardingPageLayout layout(this, QStringLiteral("Select your language"),
                                QStringLiteral("We've detected your language automatically"));
    for (const Language& language : Language::allLanguages()) {
        // The id travels as item data, which lets findData() and itemData() translate between a
        // language id and a row.
        picker_->addItem(language.name, language.id);
    }
    WheelNeedsFocus::apply(picker_);
    picker_->setAccessibleName(QStringLiteral("Language"));
    picker_->setFixedWidth(233);
    picker_->setMaxVisibleItems(16);
    QFont font = picker_->font();
    font.setPixelSize(16);
    picker_->setFont(font);
    layout.add(picker_, 16);
    layout.add(error_);
    layout.finish({continueButton_});

    const int stored = picker_->findData(modeManager_.activeMode().language);
    // findData() gives -1 for a language the catalogue lacks; the first row is then shown, but
    // nothing is stored by that.
    picker_->setCurrentIndex(std::max(stored, 0));
    if (!flow.languageDetected()) {
        // The mark is kept in the flow and set even when detection finds nothing. A page built
        // later with the same flow therefore does not overwrite what the user picked.
        flow.setLanguageDetected();
        if (const auto detected = LanguageChoice::detect(context.preferredLanguages())) {
            select(*detected);
        }
    }
    // activated is sent for the user's picks, not for setCurrentIndex(), so select() can move the
    // picker without calling itself again.
    connect(picker_, &QComboBox::activated, this,
            [this](int index) { select(picker_->itemData(index).toString()); });
    connect(continueButton_, &QPushButton::clicked, this, std::move(onComplete));
}

// The picker moves before the save, so after a failed save it shows the new choice beside the
// error while the mode was not updated. A later successful choice clears the error with an empty
// text.
void LanguagePage::select(const QString& languageID) {
    picker_->setCurrentIndex(picker_->findData(languageID));
    if (LanguageChoice::store(modeManager_, languageID)) {
        OnboardingKit::showMessage(error_, QString(), false);
    } else {
        OnboardingKit::showMessage(error_, QStringLiteral("The language could not be saved in the mode."),
                                   true);
    }
}
