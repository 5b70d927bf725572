#pragma once

// The last onboarding page: onboarding is done, two ways to reach the makers (their community
// chat, the address the About page links to, when one is set; and e-mail), and "Complete", which
// finishes onboarding. When the finish could not be stored the page stays and says so. Main
// thread.

#include "Views/Onboarding/OnboardingContext.h"

#include <QWidget>
#include <functional>

class OnboardingButton;
class QLabel;

class CompletionPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString contactAddress = QStringLiteral("mailto:hello@parlavinetto.app");

    // `onComplete` finishes onboarding; false when that could not be stored.
    CompletionPage(const OnboardingContext& context, std::function<bool()> onComplete,
                   QWidget* parent = nullptr);

    OnboardingButton* completeButton() const { return complete_; }
    QLabel* message() const { return message_; }

private:
    OnboardingButton* complete_;
    QLabel* message_;
};
