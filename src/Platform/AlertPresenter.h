#pragma once

// Shows one modal alert and waits for the user's choice. Called on the main thread only; the
// core's alert functions take care of getting there.

#include <QString>
#include <QStringList>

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
    virtual ~AlertPresenter() = default;
    // Returns the index of the chosen button.
    virtual int runModal(const AlertRequest& request) = 0;
};
