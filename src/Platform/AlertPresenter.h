#pragma once

// Shows one alert. It never blocks: `present` returns at once and the user's choice arrives later
// through the callback. An alert never takes the keyboard focus from the application the user is
// typing in (a dictation must never paste into it). Called on the main thread only; the core's
// alert functions take care of getting there.

#include <QString>
#include <QStringList>
#include <functional>

enum class AlertStyle { informational, warning, critical };

struct AlertRequest {
    AlertStyle style = AlertStyle::informational;
    QString messageText;
    QString informativeText;
    QStringList buttons;   // in order; the first is the default
    bool floating = false; // above other windows, whether or not the application is active
};

class AlertPresenter {
public:
    using ChoiceHandler = std::function<void(int buttonIndex)>;

    virtual ~AlertPresenter() = default;
    // Shows the alert; `onChoice` (may be empty) later gets the index of the chosen button, or -1
    // when the alert was closed without one.
    virtual void present(const AlertRequest& request, ChoiceHandler onChoice) = 0;
};
