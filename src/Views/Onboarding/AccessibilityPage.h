#pragma once

// The first onboarding page: why parlavinetto needs the desktop's accessibility service (it
// pastes and types into other applications through it), a button that switches the service on
// with a fixed desktop setting and says how that went, and "Continue", which checks again and
// warns when the service is still missing. The page has no way back. Main thread.

#include "Views/Onboarding/AccessibilityPageState.h"
#include "Views/Onboarding/OnboardingContext.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>

class OnboardingButton;
class QLabel;

class AccessibilityPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString helpAddress =
        QStringLiteral("https://help.gnome.org/users/gnome-help/stable/a11y.html");

    AccessibilityPage(const OnboardingContext& context, std::function<void()> onComplete,
                      QWidget* parent = nullptr);

    OnboardingButton* mainButton() const { return mainButton_; }
    QLabel* setupMessage() const { return setupMessage_; }
    // The warning while it is shown.
    QMessageBox* permissionAlert() const { return alert_; }

private:
    void turnOnTapped();
    void continueTapped();
    void showPermissionAlert();

    const OnboardingContext& context_;
    std::function<void()> onComplete_;
    AccessibilityPageState state_;
    OnboardingButton* mainButton_;
    QLabel* setupMessage_;
    QPointer<QMessageBox> alert_;
};
