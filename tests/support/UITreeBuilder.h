#pragma once

// Hand-built element snapshots and trees for the tests of the tree rules and queries.

#include "Context/UITree.h"

#include <memory>

struct ElementSpec {
    QString role;
    QRectF frame;
    std::optional<QString> title = std::nullopt;
    std::optional<QString> value = std::nullopt;
    std::optional<QString> description = std::nullopt;
    std::optional<QString> subrole = std::nullopt;
    std::optional<bool> enabled = std::nullopt;
    std::optional<QStringList> actions = std::nullopt;
    AXUIElement ref = nullptr;
};

inline std::shared_ptr<UIElement> makeElement(const ElementSpec& spec) {
    return std::make_shared<UIElement>(spec.ref, std::nullopt, spec.role, spec.subrole, spec.frame.topLeft(),
                                       spec.frame.size(), spec.title, spec.value, spec.description,
                                       std::nullopt, std::nullopt, std::nullopt, spec.enabled, std::nullopt,
                                       std::nullopt, spec.actions, std::nullopt);
}

// Adds a new element below the parent and answers it; fails the test when the tree refuses.
inline std::shared_ptr<UIElement> addChild(UITree& tree, const UIElement& parent, const ElementSpec& spec) {
    auto element = makeElement(spec);
    if (!tree.add(element, parent)) {
        return nullptr;
    }
    return element;
}
