#include "support/AccessibleControls.h"

#include "support/TestEnvironment.h"

namespace {

constexpr int maximumDepth = 40;
constexpr int maximumElements = 5000;

QString textOf(const AXReply<AXObject>& reply) {
    if (reply.error != kAXErrorSuccess || !reply.value) {
        return {};
    }
    const auto* text = std::get_if<QString>(&reply.value->value);
    return text ? *text : QString();
}

} // namespace

AXUIElement AccessibleControls::search(const AXUIElement& element, const QString& name, const QString& role,
                                       int depth, int& visited) {
    if (depth > maximumDepth || ++visited > maximumElements) {
        return nullptr;
    }
    if (textOf(backend_.copyAttributeValue(element, QStringLiteral("AXTitle"))) == name &&
        (role.isEmpty() || textOf(backend_.copyAttributeValue(element, QStringLiteral("AXRole"))) == role)) {
        return element;
    }
    const auto children = backend_.copyAttributeValue(element, QStringLiteral("AXChildren"));
    if (children.error != kAXErrorSuccess || !children.value) {
        return nullptr;
    }
    if (const auto* list = std::get_if<AXArray>(&children.value->value)) {
        for (const AXObject& child : *list) {
            if (const auto* childElement = std::get_if<AXUIElement>(&child.value)) {
                if (AXUIElement found = search(*childElement, name, role, depth + 1, visited)) {
                    return found;
                }
            }
        }
    }
    return nullptr;
}

AXUIElement AccessibleControls::find(const QString& name, const QString& role,
                                     std::chrono::milliseconds timeout) {
    AXUIElement found;
    TestEnvironment::waitUntil(
        [&] {
            // From the application down: a top-level widget that is not a frame is no "window".
            const AXUIElement application = backend_.createApplication(processId_);
            int visited = 0;
            found = application ? search(application, name, role, 0, visited) : nullptr;
            return found != nullptr;
        },
        timeout);
    return found;
}

bool AccessibleControls::press(const QString& name, const QString& role) {
    // A window that has just opened may not answer yet; the press is tried again meanwhile.
    const bool pressed = TestEnvironment::waitUntil([&] {
        const AXUIElement element = find(name, role);
        return element && backend_.performAction(element, QStringLiteral("AXPress")) == kAXErrorSuccess;
    });
    // Qt presses a push button with an animated click that lands 100 ms later.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    return pressed;
}

bool AccessibleControls::setText(const QString& name, const QString& text) {
    const AXUIElement element = find(name);
    return element && backend_.setAttributeValue(element, QStringLiteral("AXValue"), text) == kAXErrorSuccess;
}

std::optional<AXObject> AccessibleControls::value(const QString& name, const QString& role) {
    const AXUIElement element = find(name, role);
    if (!element) {
        return std::nullopt;
    }
    const auto reply = backend_.copyAttributeValue(element, QStringLiteral("AXValue"));
    if (reply.error != kAXErrorSuccess) {
        return std::nullopt;
    }
    return reply.value;
}
