#pragma once

// The tree of element snapshots that a capture walk builds of a window, the menu bar, an extra
// or the Dock. On top of the grow-only Tree it
// - refuses an element whose platform element it already holds (under any parent), which is what
//   ends a walk over a hierarchy that links back to itself;
// - computes, when an element is added, the clipping region of its nearest clipping container
//   (window, scroll area, tab group, web area, heading, text area, main landmark or article; a
//   popover starts a region of its own), from which come the visible rectangle and the
//   visibility test a walk asks before descending.
// Made through make() (the snapshots point back at their tree weakly). Filled by one walk on one
// thread, then only read; no locking.

#include "Context/Tree.h"
#include "Context/UIElement.h"
#include "Context/XmlElement.h"

#include <QPointF>
#include <QRectF>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class UITree : public Tree<UIElement>, public std::enable_shared_from_this<UITree> {
public:
    static std::shared_ptr<UITree> make(std::shared_ptr<UIElement> root);

    using Tree::add;
    // False when the platform element is already in the tree (with the debug line
    // "UITree#add: cycle detected"), the id is present, or the parent is unknown.
    bool add(const std::shared_ptr<UIElement>& element, const QString& parentId) override;
    // Depth first from the root: each element before its descendants, children last to first.
    std::vector<std::shared_ptr<UIElement>> allElements() const override;
    std::vector<std::shared_ptr<UIElement>> depthFirst(const UIElement& start) const;

    // The visible rectangle: the cached region intersected with the element's current frame.
    std::optional<QRectF> bounds(const UIElement& element) const { return bounds(element.id()); }
    std::optional<QRectF> bounds(const QString& id) const;
    std::optional<QRectF> cachedBounds(const UIElement& element) const { return cachedBounds(element.id()); }
    std::optional<QRectF> cachedBounds(const QString& id) const;
    bool isVisible(const UIElement& element) const { return isVisible(element.id()); }
    bool isVisible(const QString& id) const;
    bool isEdgeSliver(const UIElement& element) const;
    std::shared_ptr<UIElement> webAreaAncestor(const UIElement& element) const;

    // The XML form: the root's element with every child appended below its parent's, in the
    // depth-first order (so an element's children stand in reverse order).
    XmlElement xmlDocument() const;

    // The elements that stand for what a person sees and can act on, in walk order, with labels
    // merged into their controls, rows and groups and decorative or repeated pieces dropped;
    // with `unmerged`, the relevant elements before the merge rules.
    std::vector<std::shared_ptr<UIElement>> relevantElements(bool unmerged = false) const;
    // The relevant elements with a text that contains the query, compared lower-cased and without
    // spaces and hyphens; every relevant element for an empty query, "*" or ";".
    std::vector<std::shared_ptr<UIElement>> searchElements(const QString& query, bool unmerged = false) const;
    // The root, then the scroll areas and main, navigation and complementary landmarks below it.
    std::vector<std::shared_ptr<UIElement>> sections() const;
    // The nearest members of the id set below the element on every path.
    std::vector<std::shared_ptr<UIElement>> includedDescendants(const UIElement& element,
                                                                const QSet<QString>& ids) const;
    // The smallest relevant element whose visible rectangle, in screen coordinates with the
    // origin at the bottom left, contains the point.
    std::shared_ptr<UIElement> element(QPointF screenPoint) const;
    using Tree::element;

    // Lower-cased, without spaces, hyphens and non-breaking hyphens.
    static QString matchNormalized(const QString& text);

private:
    explicit UITree(std::shared_ptr<UIElement> root);
    QRectF computeBounds(const QString& id) const;

    struct RefHash {
        std::size_t operator()(const AXUIElement& ref) const { return ref->hashValue(); }
    };
    struct RefEqual {
        bool operator()(const AXUIElement& a, const AXUIElement& b) const { return a->equals(*b); }
    };
    QHash<QString, QRectF> boundCache_;
    std::unordered_set<AXUIElement, RefHash, RefEqual> seenRefs_;
};
