#pragma once

// The trees of one capture: the focused window of the frontmost application, the menu bar of
// the application that owns it, one tree per menu-bar extra (left to right) and the Dock. A plain
// value; the trees inside are shared. The order of allTrees() (menu bar, extras, window, Dock)
// decides every tie of the queries over all trees.

#include "Context/UITree.h"

#include <QPointF>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct UITrees {
    std::shared_ptr<UITree> frontmostWindowUiTree;
    std::shared_ptr<UITree> menubarUiTree;
    std::vector<std::shared_ptr<UITree>> menubarExtraUiTrees;
    std::shared_ptr<UITree> dockUiTree;

    std::vector<std::shared_ptr<UITree>> allTrees() const;
    // The first tree's visible rectangle of the element; none when no tree has one.
    std::optional<QRectF> bounds(const UIElement& element) const;
    std::vector<std::shared_ptr<UIElement>> searchElements(const QString& query, bool unmerged = false) const;
    // The first tree's answer, with that tree; a null element when none answers.
    std::pair<std::shared_ptr<UIElement>, std::shared_ptr<UITree>> element(QPointF screenPoint) const;
};
