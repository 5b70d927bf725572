#pragma once

// Drives another application's windows over the session's accessibility bus, as a user of a
// screen reader would: finds a control by its accessible name (and role), presses it, or puts a
// text into it. The application must show itself to the bus (Qt: QT_LINUX_ACCESSIBILITY_ALWAYS_ON).

#include "Platform/linux/AtspiAxBackend.h"

#include <QString>
#include <chrono>

class AccessibleControls {
public:
    explicit AccessibleControls(qint64 processId) : processId_(processId) {}

    // The first element of the application's windows, in tree order, with this name (and role,
    // such as "AXButton", when one is given); waits for it to appear.
    AXUIElement find(const QString& name, const QString& role = {},
                     std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    // Finds the element and presses it, and waits until the press has landed; false when there is
    // none or it cannot be pressed.
    bool press(const QString& name, const QString& role = {});
    // Finds the text element and replaces its text.
    bool setText(const QString& name, const QString& text);
    // The element's value (a switch's state reads as 1 or 0), or none.
    std::optional<AXObject> value(const QString& name, const QString& role = {});

private:
    AXUIElement search(const AXUIElement& element, const QString& name, const QString& role, int depth,
                       int& visited);

    AtspiAxBackend backend_;
    qint64 processId_;
};
