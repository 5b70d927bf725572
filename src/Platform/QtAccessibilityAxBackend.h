#pragma once

// The accessibility backend of this process's own windows: Qt's in-process accessibility
// interfaces, in the vocabulary of Platform/AxBackend.h. Used for our own windows instead of
// the desktop's service, so that reading them never sends a request from the main thread to
// ourselves and waits for it. Qt's interfaces live on the main thread: calls made there run at
// once, calls from another thread are run on the main thread and wait at most `timeout`
// (then kAXErrorCannotComplete). The value of a password field is never read.

#include "Platform/AxBackend.h"

#include <chrono>

class QtAccessibilityAxBackend final : public AxBackend {
public:
    explicit QtAccessibilityAxBackend(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

    // Whether the element is one of this backend's.
    static bool owns(const AXUIElement& element);

    bool isProcessTrusted() override { return true; }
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

private:
    std::chrono::milliseconds timeout_;
};
