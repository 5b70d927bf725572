/*
 * Lays out the page that asks for the accessibility service and drives its one main button. The
 * button has two roles, chosen by state_ at each click: the first click tries to switch the
 * service on, later ones try to leave the page. Leaving calls onComplete_ either directly, when
 * the process is trusted, or from the "Continue" button of the warning.
 */
#include "Views/Onboarding/AccessibilityPage.h"

#include "Views/Kit/AccessibilityConsent.h"
#include "Views/Kit/WindowAlert.h"
#include "Views/Onboarding/AccessibilitySetup.h"
#include "Views/Onboarding/OnboardingKit.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

// mainButton_ takes its title from state_, so state_ has to stay declared before it in the class.
// The context is kept as a reference and must outlive the page.
AccessibilityPage::AccessibilityPage(const OnboardingContext& context, std::function<void()> onComplete,
                                     QWidget* parent)
    : QWidget(parent), context_(context), onComplete_(std::move(onComplete)),
      mainButton_(new OnboardingButton(state_.mainButtonTitle())),
      setupMessage_(OnboardingKit::messageLabel()) {
    OnboardingPageLayout layout(this, AccessibilityConsent::title,
                                QStringLiteral("This allows parlavinetto to paste results anywhere"));
    QPushButton* learnMore = OnboardingKit::linkButton(QStringLiteral("Learn more"));
    layout.add(learnMore);
    QLabel* explanation = OnboardingKit::subtitle(
        QStringLiteral("parlavinetto reads and types through the desktop's accessibility service. "
                       "\"%1\" switches it on with the desktop setting\n%2\n\n%3")
            .arg(AccessibilityPageState::turnOnTitle, AccessibilitySetup::commandLine(),
                 AccessibilityConsent::consent));
    QFont font = explanation->font();
    font.setPixelSize(13);
    explanation->setFont(font);
    // Lets the user select and copy the command shown in the text.
    explanation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout.add(explanation, 20);
    layout.add(setupMessage_);
    layout.finish({mainButton_});

    connect(learnMore, &QPushButton::clicked, this, [this] { context_.openLink(QUrl(helpAddress)); });
    connect(mainButton_, &QPushButton::clicked, this, [this] {
        if (state_.hasClickedOpen()) {
            continueTapped();
        } else {
            turnOnTapped();
        }
    });
}

void AccessibilityPage::turnOnTapped() {
    const auto outcome = context_.enableAccessibility();
    if (outcome) {
        OnboardingKit::showMessage(setupMessage_, QStringLiteral("The accessibility service is switched on."),
                                   false);
    } else {
        OnboardingKit::showMessage(
            setupMessage_,
            QStringLiteral("The accessibility service could not be switched on: ") + outcome.error(), true);
    }
    // Runs after success and failure alike, so a failed attempt does not hold the user on this
    // page. The title is read after it, because it depends on the flag set here.
    state_.setupTried();
    mainButton_->setTitle(state_.mainButtonTitle());
}

void AccessibilityPage::continueTapped() {
    // Trust is asked for at each click and not derived from the earlier attempt, so the warning
    // can appear even after the message that the service is on.
    if (AccessibilityPageState::continueTapped(context_.isAccessibilityTrusted()) ==
        AccessibilityPageState::ContinueOutcome::advance) {
        onComplete_();
    } else {
        showPermissionAlert();
    }
}

void AccessibilityPage::showPermissionAlert() {
    // alert_ is a QPointer and turns null when the dialog is destroyed; until then a further click
    // opens no second one.
    if (alert_) {
        return;
    }
    QMessageBox* alert =
        makeWindowAlert(QMessageBox::Warning, QStringLiteral("Accessibility has not been Enabled"),
                        QStringLiteral("You can continue without them, but until Accessibility is "
                                       "enabled, parlavinetto will not be able to paste results "
                                       "automatically"),
                        this);
    QPushButton* goOn = alert->addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
    alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Any button other than "Continue" leaves the page as it is.
    connect(alert, &QMessageBox::buttonClicked, this, [this, goOn](QAbstractButton* button) {
        if (button == goOn) {
            onComplete_();
        }
    });
    alert_ = alert;
    // open() returns at once, so the answer arrives through the connection above and not as a
    // return value.
    alert->open();
}
