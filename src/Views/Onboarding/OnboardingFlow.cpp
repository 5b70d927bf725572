/*
 * Keeps the index of the current page within the enum's order and signals each move.
 */
#include "Views/Onboarding/OnboardingFlow.h"

#include "Core/AppSwitches.h"

OnboardingFlow::OnboardingFlow(std::function<void()> closeAction, QObject* parent)
    : QObject(parent), closeAction_(std::move(closeAction)) {}

void OnboardingFlow::nextPage() {
    // The bound is completion (6), not pageCount (7): from trayMenu (5) one step reaches 6, and a
    // further call does nothing.
    if (selectedTab_ < completion) {
        select(selectedTab_ + 1);
    }
}

void OnboardingFlow::previousPage() {
    if (selectedTab_ > accessibility) {
        select(selectedTab_ - 1);
    }
}

bool OnboardingFlow::completeOnboarding() {
    if (!AppSwitches::completedOnboarding.write(true)) {
        return false;
    }
    if (closeAction_) {
        closeAction_();
    }
    return true;
}

void OnboardingFlow::select(int tab) {
    selectedTab_ = tab;
    Q_EMIT selectedTabChanged(tab);
}
