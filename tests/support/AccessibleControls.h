#pragma once

// Drives another application's windows over the session's accessibility bus, as a user of a
// screen reader would: finds a control by its accessible name (and role), presses it, or puts a
// text into it. The application must show itself to the bus (Qt: QT_LINUX_ACCESSIBILITY_ALWAYS_ON).

#include "Platform/linux/AtspiAxBackend.h"

#include <QRectF>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

class AccessibleControls {
public:
    explicit AccessibleControls(qint64 processId) : processId_(processId) {}

    // The first element of the application's windows, in tree order, with this name (and role,
    // such as "AXButton", when one is given; an "AXStaticText" by its text); waits for it to
    // appear.
    AXUIElement find(const QString& name, const QString& role = {},
                     std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    // Finds the element and presses it, and waits until the press has landed; false when there is
    // none or it cannot be pressed.
    bool press(const QString& name, const QString& role = {});
    // Finds the text element and replaces its text.
    bool setText(const QString& name, const QString& text);
    // The element's value (a switch's state reads as 1 or 0), or none.
    std::optional<AXObject> value(const QString& name, const QString& role = {});
    // Whether the element takes input; none when there is no such element.
    std::optional<bool> isEnabled(const QString& name, const QString& role = {});
    // Where every element with this name or text (a label's) lies on the screen, in tree order;
    // waits for the first to appear, and is empty when none does. Hidden elements count too.
    std::vector<QRectF> frames(const QString& nameOrText,
                               std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    // Whether the element with this name is on screen now (its window and it are shown); false
    // when there is none.
    bool isShown(const QString& name, const QString& role = {});
    // Where the element is on the screen, or none.
    std::optional<QRectF> frame(const QString& name, const QString& role = {});
    // Where the first shown element of that name (and role) lies, hidden elements left out; or none.
    std::optional<QRectF> shownFrame(const QString& name, const QString& role = {});
    // Where each shown element of that name (and role) lies, in tree order.
    std::vector<QRectF> shownFrames(const QString& name, const QString& role = {});

private:
    struct Query {
        QString childrenAttribute; // "AXChildren", or "AXVisibleChildren" for the shown ones only
        QString name;
        QString role;
        bool byText; // a label's text counts as its name
        std::size_t wanted;
    };
    bool matches(const AXUIElement& element, const Query& query);
    std::vector<AXUIElement> findAll(const Query& query, std::chrono::milliseconds timeout);
    void search(const AXUIElement& element, const Query& query, int depth, int& visited,
                std::vector<AXUIElement>& found);
    std::optional<QRectF> frameOf(const AXUIElement& element);
    std::vector<QRectF> framesOf(const std::vector<AXUIElement>& elements);

    AtspiAxBackend backend_;
    qint64 processId_;
};
