/*
 * Runs each query over the trees that are present, in the order allTrees() builds after leaving
 * out null ones. The bounds and point queries stop at the first tree that answers, while the
 * search joins the results of all of them.
 */
#include "Context/UITrees.h"

std::vector<std::shared_ptr<UITree>> UITrees::allTrees() const {
    std::vector<std::shared_ptr<UITree>> trees;
    if (menubarUiTree) {
        trees.push_back(menubarUiTree);
    }
    for (const auto& extra : menubarExtraUiTrees) {
        if (extra) {
            trees.push_back(extra);
        }
    }
    if (frontmostWindowUiTree) {
        trees.push_back(frontmostWindowUiTree);
    }
    if (dockUiTree) {
        trees.push_back(dockUiTree);
    }
    return trees;
}

std::optional<QRectF> UITrees::bounds(const UIElement& element) const {
    for (const auto& tree : allTrees()) {
        if (auto rect = tree->bounds(element)) {
            return rect;
        }
    }
    return std::nullopt;
}

std::vector<std::shared_ptr<UIElement>> UITrees::searchElements(const QString& query, bool unmerged) const {
    std::vector<std::shared_ptr<UIElement>> result;
    for (const auto& tree : allTrees()) {
        auto found = tree->searchElements(query, unmerged);
        result.insert(result.end(), found.begin(), found.end());
    }
    return result;
}

std::pair<std::shared_ptr<UIElement>, std::shared_ptr<UITree>> UITrees::element(QPointF screenPoint) const {
    for (const auto& tree : allTrees()) {
        // Areas are not compared between trees: a large element in an earlier tree wins over a
        // smaller one in a later tree.
        if (auto found = tree->element(screenPoint)) {
            return {std::move(found), tree};
        }
    }
    return {nullptr, nullptr};
}
