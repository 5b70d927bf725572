#include "support/AccessibleControls.h"

#include "support/TestEnvironment.h"

#include <algorithm>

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

AXArray childrenOf(AtspiAxBackend& backend, const AXUIElement& element) {
    const auto children = backend.copyAttributeValue(element, QStringLiteral("AXChildren"));
    if (children.error != kAXErrorSuccess || !children.value) {
        return {};
    }
    const auto* list = std::get_if<AXArray>(&children.value->value);
    return list ? *list : AXArray();
}

} // namespace

bool AccessibleControls::matches(const AXUIElement& element, const QString& name, const QString& role) {
    return textOf(backend_.copyAttributeValue(element, QStringLiteral("AXTitle"))) == name &&
           (role.isEmpty() || textOf(backend_.copyAttributeValue(element, QStringLiteral("AXRole"))) == role);
}

AXUIElement AccessibleControls::search(const AXUIElement& element, const QString& name, const QString& role,
                                       int depth, int& visited) {
    if (depth > maximumDepth || ++visited > maximumElements) {
        return nullptr;
    }
    if (matches(element, name, role)) {
        return element;
    }
    for (const AXObject& child : childrenOf(backend_, element)) {
        if (const auto* childElement = std::get_if<AXUIElement>(&child.value)) {
            if (AXUIElement found = search(*childElement, name, role, depth + 1, visited)) {
                return found;
            }
        }
    }
    return nullptr;
}

void AccessibleControls::searchAllTexts(const AXUIElement& element, const QString& text, int depth,
                                        int& visited, std::vector<AXUIElement>& found) {
    if (depth > maximumDepth || ++visited > maximumElements) {
        return;
    }
    if (textOf(backend_.copyAttributeValue(element, QStringLiteral("AXTitle"))) == text ||
        textOf(backend_.copyAttributeValue(element, QStringLiteral("AXValue"))) == text) {
        found.push_back(element);
    }
    for (const AXObject& child : childrenOf(backend_, element)) {
        if (const auto* childElement = std::get_if<AXUIElement>(&child.value)) {
            searchAllTexts(*childElement, text, depth + 1, visited, found);
        }
    }
}

std::vector<QRectF> AccessibleControls::frames(const QString& nameOrText, std::chrono::milliseconds timeout) {
    std::vector<AXUIElement> found;
    TestEnvironment::waitUntil(
        [&] {
            found.clear();
            if (const AXUIElement application = backend_.createApplication(processId_)) {
                int visited = 0;
                searchAllTexts(application, nameOrText, 0, visited, found);
            }
            return !found.empty();
        },
        timeout);
    std::vector<QRectF> rectangles;
    for (const AXUIElement& element : found) {
        const auto reply = backend_.copyAttributeValue(element, QStringLiteral("AXFrame"));
        const auto* box = reply.value ? std::get_if<AXValueBox>(&reply.value->value) : nullptr;
        const auto* rectangle = box ? std::get_if<QRectF>(&box->payload) : nullptr;
        if (reply.error == kAXErrorSuccess && rectangle) {
            rectangles.push_back(*rectangle);
        }
    }
    return rectangles;
}

bool AccessibleControls::isShown(const QString& name, const QString& role) {
    const AXUIElement element = find(name, role, std::chrono::milliseconds(2000));
    if (!element) {
        return false;
    }
    const auto parent = backend_.copyAttributeValue(element, QStringLiteral("AXParent"));
    const auto* parentElement = parent.value ? std::get_if<AXUIElement>(&parent.value->value) : nullptr;
    if (parent.error != kAXErrorSuccess || !parentElement) {
        return false;
    }
    const auto visible = backend_.copyAttributeValue(*parentElement, QStringLiteral("AXVisibleChildren"));
    const auto* list = visible.value ? std::get_if<AXArray>(&visible.value->value) : nullptr;
    if (visible.error != kAXErrorSuccess || !list) {
        return false;
    }
    return std::any_of(list->begin(), list->end(), [&](const AXObject& child) {
        const auto* childElement = std::get_if<AXUIElement>(&child.value);
        return childElement && matches(*childElement, name, role);
    });
}

std::optional<bool> AccessibleControls::isEnabled(const QString& name, const QString& role) {
    const AXUIElement element = find(name, role);
    if (!element) {
        return std::nullopt;
    }
    const auto reply = backend_.copyAttributeValue(element, QStringLiteral("AXEnabled"));
    const bool* enabled = reply.value ? std::get_if<bool>(&reply.value->value) : nullptr;
    if (reply.error != kAXErrorSuccess || !enabled) {
        return std::nullopt;
    }
    return *enabled;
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

std::optional<QRectF> AccessibleControls::frame(const QString& name, const QString& role) {
    const AXUIElement element = find(name, role);
    const auto reply =
        element ? backend_.copyAttributeValue(element, QStringLiteral("AXFrame")) : AXReply<AXObject>{};
    const auto* box = reply.value ? std::get_if<AXValueBox>(&reply.value->value) : nullptr;
    const auto* rect = box ? std::get_if<QRectF>(&box->payload) : nullptr;
    return rect ? std::optional(*rect) : std::nullopt;
}
