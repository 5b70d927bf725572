#pragma once

// Builds a user interface in the accessibility double: elements with a role, a frame, texts and
// children, as an application would report them.

#include "support/FakeAxBackend.h"

#include <QRectF>

class FakeAxTree {
public:
    explicit FakeAxTree(FakeAxBackend& backend) : backend_(backend) {}

    AXUIElement element(const QString& name, const QString& role, const QRectF& frame) {
        AXUIElement handle = backend_.addElement(name);
        backend_.set(handle, "AXRole", role);
        backend_.set(handle, "AXPosition", AXValueBox{AXValueType::cgPoint, frame.topLeft()});
        backend_.set(handle, "AXSize", AXValueBox{AXValueType::cgSize, frame.size()});
        return handle;
    }
    // Sets the children under AXChildren (and whatever other list attribute is given).
    void setChildren(const AXUIElement& parent, const std::vector<AXUIElement>& children,
                     const QString& attribute = QStringLiteral("AXChildren")) {
        AXArray list;
        for (const AXUIElement& child : children) {
            list.emplace_back(child);
        }
        backend_.set(parent, attribute, std::move(list));
    }
    void setText(const AXUIElement& handle, const QString& attribute, const QString& text) {
        backend_.set(handle, attribute, text);
    }

private:
    FakeAxBackend& backend_;
};
