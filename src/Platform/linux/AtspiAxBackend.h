#pragma once

// The accessibility backend of a Linux desktop: AT-SPI2 through libatspi, with the vocabulary of
// Platform/AxBackend.h translated at this edge (roles, attributes, actions, error codes).
//
// Every AT-SPI call runs on the one accessibility thread (AtspiThread); a caller waits at most
// the backend's time-out for each request and then gets kAXErrorCannotComplete, so no caller is
// ever blocked longer, the main thread included. AT-SPI has no "focused element" query: a focus
// tracker follows the bus's focus events, and when its element has lost the focus the active
// windows are searched for the focused element.
//
// The application element answers "AXSelectedText" with the X11 PRIMARY selection when a window
// of that application's process owns it (X11PrimarySelection), whether or not the application is
// on the accessibility bus: the stand-in for applications that offer no accessible selection.

#include "Platform/AxBackend.h"

#include <chrono>

class AtspiAxBackend final : public AxBackend {
public:
    explicit AtspiAxBackend(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

    // The accessibility switch is on, the bus could be joined and the X server can take keys.
    bool isProcessTrusted() override;
    // The desktop's switch (AtspiStatusSwitch).
    std::optional<bool> isAccessibilityEnabled() override;
    bool setAccessibilityEnabled(bool enabled) override;
    AXUIElement createApplication(qint64 processIdentifier) override;
    AXUIElement createSystemWide() override;

    AXReply<AXObject> copyAttributeValue(const AXUIElement& element, const QString& attribute) override;
    AXReply<AXArray> copyMultipleAttributeValues(const AXUIElement& element,
                                                 const QStringList& attributes) override;
    AXReply<AXArray> copyAttributeValues(const AXUIElement& element, const QString& attribute, qint64 index,
                                         qint64 maxValues) override;
    AXReply<AXObject> copyParameterizedAttributeValue(const AXUIElement& element, const QString& attribute,
                                                      const AXObject& parameter) override;
    AXReply<qint64> getAttributeValueCount(const AXUIElement& element, const QString& attribute) override;
    AXReply<AXArray> copyAttributeNames(const AXUIElement& element) override;
    AXReply<AXArray> copyActionNames(const AXUIElement& element) override;
    AXReply<AXArray> copyParameterizedAttributeNames(const AXUIElement& element) override;
    AXError setAttributeValue(const AXUIElement& element, const QString& attribute,
                              const AXObject& value) override;
    AXError performAction(const AXUIElement& element, const QString& action) override;
    AXReply<AXUIElement> copyElementAtPosition(const AXUIElement& element, float x, float y) override;
    AXReply<qint64> getPid(const AXUIElement& element) override;
    // The requests of all elements go out together, in three rounds; the caller waits at most
    // three time-outs (then every element answers kAXErrorCannotComplete).
    std::vector<AXElementReadout> readElements(const std::vector<AXUIElement>& elements,
                                               const QStringList& attributes, bool actionNames) override;
    // Child lists go out together; the caller waits at most one time-out.
    std::vector<AXReply<AXArray>> copyAttributeValuesOfEach(const std::vector<AXUIElement>& elements,
                                                            const QString& attribute, qint64 index,
                                                            qint64 maxValues) override;
    // On the accessibility thread, so that the requests inside make no thread hop each; every
    // AT-SPI call there is bounded by libatspi's own call time-out.
    void runSeries(const AXUIElement& element, const std::function<void()>& work) override;

private:
    std::chrono::milliseconds timeout_;
};
