#pragma once

// The rules of the accessibility page: the main button switches the desktop's accessibility
// service on first and becomes "Continue" after that, whatever the outcome (the user may have
// switched it on by hand); "Continue" goes on when this process is trusted and warns otherwise,
// and the warning's "Continue" goes on all the same.

#include "Views/Kit/AccessibilityConsent.h"

#include <QString>

class AccessibilityPageState {
public:
    enum class ContinueOutcome { advance, warn };

    static inline const QString& turnOnTitle = AccessibilityConsent::turnOnTitle;
    static inline const QString continueTitle = QStringLiteral("Continue");

    bool hasClickedOpen() const { return hasClickedOpen_; }
    QString mainButtonTitle() const { return hasClickedOpen_ ? continueTitle : turnOnTitle; }
    void setupTried() { hasClickedOpen_ = true; }
    static ContinueOutcome continueTapped(bool trusted) {
        return trusted ? ContinueOutcome::advance : ContinueOutcome::warn;
    }

private:
    bool hasClickedOpen_ = false;
};
