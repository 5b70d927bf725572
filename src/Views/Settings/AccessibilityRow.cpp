/*
 * Keeps a switch in step with a service that other programs can change as well. The state is asked
 * for at construction, whenever the row appears and after each attempt to switch on; the switch
 * itself is never taken as the truth. A user's click leads to the attempt, then to the failure
 * text, and last to the switch being set from the state.
 */
#include "Views/Settings/AccessibilityRow.h"

#include "Views/Kit/AccessibilityConsent.h"
#include "Views/Kit/InfoButtonView.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/SettingsRow.h"
#include "Views/Kit/SwitchButton.h"
#include "Views/Kit/WrappingLabel.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

void colour(QWidget* label, const QColor& colour) {
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
}

} // namespace

AccessibilityRow::AccessibilityRow(State state, TurnOn turnOnAction, QWidget* parent)
    : AppearingWidget(parent), state_(std::move(state)), turnOn_(std::move(turnOnAction)),
      switch_(new SwitchButton(AccessibilityConsent::title)),
      consent_(new WrappingLabel(AccessibilityConsent::consent)), failure_(new WrappingLabel) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(SettingsRow::make(
        {SettingsRow::label(AccessibilityConsent::title), SettingsRow::flexibleSpace, switch_,
         new InfoButtonView(QStringLiteral(
             "The desktop's accessibility service is a setting of your whole desktop: it stays on after "
             "parlavinetto quits, and every application of your session can then read the others. Turn "
             "it off in your desktop's accessibility settings (or with gsettings set "
             "org.gnome.desktop.interface toolkit-accessibility false)."))}));
    switch_->setAccessibleDescription(AccessibilityConsent::consent);
    colour(consent_, KitColors::secondary(palette()));
    layout->addWidget(consent_);
    colour(failure_, KitColors::error(palette()));
    failure_->hide();
    layout->addWidget(failure_);

    // Switching off needs no branch: a switch that is on is disabled, and setting it from the
    // state sends no signal.
    connect(switch_, &QAbstractButton::toggled, this, [this](bool on) {
        if (on) {
            turnOn();
        }
    });
    connect(this, &AppearingWidget::appeared, this, &AccessibilityRow::showState);
    showState();
}

QString AccessibilityRow::consent() const {
    return consent_->text();
}

QString AccessibilityRow::failure() const {
    // Asks whether the label was hidden itself, not whether it is on screen, so the reason can be
    // read even while the page is not shown.
    return failure_->isHidden() ? QString() : failure_->text();
}

void AccessibilityRow::turnOn() {
    const auto outcome = turnOn_();
    // Read after the action, since its success alone does not prove that the service runs. An
    // unknown state counts as not on.
    const bool on = state_() == true;
    if (!outcome) {
        failure_->setText(QStringLiteral("The accessibility service could not be switched on: ") +
                          outcome.error());
    } else if (!on) {
        failure_->setText(QStringLiteral("The desktop setting was changed, but the accessibility service "
                                         "does not say it is on."));
    }
    // A success hides the label; its old text stays in it unseen.
    failure_->setVisible(!outcome || !on);
    showState();
}

void AccessibilityRow::showState() {
    const bool on = state_() == true;
    // Without the block, finding the service on would emit the toggle and run the switching action
    // again. After a failed attempt this puts the switch back to off and leaves it enabled for
    // another try.
    const QSignalBlocker quiet(switch_);
    switch_->setChecked(on);
    switch_->setEnabled(!on);
}
