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
            const AXUIElement application = backend_.createApplication(processId_);
            if (!application) {
                return false;
            }
            const auto windows = backend_.copyAttributeValue(application, QStringLiteral("AXWindows"));
            if (windows.error != kAXErrorSuccess || !windows.value) {
                return false;
            }
            int visited = 0;
            if (const auto* list = std::get_if<AXArray>(&windows.value->value)) {
                for (const AXObject& window : *list) {
                    if (const auto* element = std::get_if<AXUIElement>(&window.value)) {
                        found = search(*element, name, role, 0, visited);
                        if (found) {
                            return true;
                        }
                    }
                }
            }
            return false;
        },
        timeout);
    return found;
}

bool AccessibleControls::press(const QString& name, const QString& role) {
    const AXUIElement element = find(name, role);
    return element && backend_.performAction(element, QStringLiteral("AXPress")) == kAXErrorSuccess;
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
