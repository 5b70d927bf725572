#pragma once

// The configuration page's row for the desktop's accessibility service: the onboarding's title
// and consent, and a switch that shows the service's state as read back from the desktop each
// time the row comes on screen. Switching it on runs the onboarding's fixed action (the
// accessibility bus's own switch, then the desktop setting) and reads the state back; a failure
// says why under the row. It cannot switch the service off: that is a setting of the whole
// desktop, so the switch stays on, dimmed, and its information says where to turn it off.
// Main thread.

#include "Foundation/Result.h"
#include "Views/Kit/AppearingWidget.h"

#include <functional>
#include <optional>

class SwitchButton;
class WrappingLabel;

class AccessibilityRow : public AppearingWidget {
    Q_OBJECT
public:
    using State = std::function<std::optional<bool>()>;
    using TurnOn = std::function<Result<void, QString>()>;

    AccessibilityRow(State state, TurnOn turnOnAction, QWidget* parent = nullptr);

    SwitchButton* switchButton() const { return switch_; }
    QString consent() const;
    // Why the last attempt failed; empty when it did not.
    QString failure() const;

private:
    void turnOn();
    void showState();

    State state_;
    TurnOn turnOn_;
    SwitchButton* switch_;
    WrappingLabel* consent_;
    WrappingLabel* failure_;
};
