/*
 * Works out which part of each element can be seen and walks the tree in a fixed order. When an
 * element is added, its clipping region is derived from the region cached for its parent, so
 * parents must be added first. The region is then kept, while bounds cuts it with the element's
 * current frame at each call. The visibility test builds on bounds, with special cases inside web
 * areas.
 */
#include "Context/UITree.h"

#include "Context/FrameGeometry.h"
#include "Foundation/Logging.h"

#include <algorithm>

namespace {

// AXPopover is absent here because it replaces the inherited region instead of narrowing it; see
// computeBounds.
bool isClippingRole(const QString& role) {
    return role == QLatin1String("AXWindow") || role == QLatin1String("AXScrollArea") ||
           role == QLatin1String("AXTabGroup") || role == QLatin1String("AXWebArea") ||
           role == QLatin1String("AXHeading") || role == QLatin1String("AXTextArea");
}

bool isClippingSubrole(const std::optional<QString>& subrole) {
    return subrole &&
           (*subrole == QLatin1String("AXDocumentArticle") || *subrole == QLatin1String("AXLandmarkMain"));
}

} // namespace

UITree::UITree(std::shared_ptr<UIElement> root) : Tree(std::move(root)) {}

std::shared_ptr<UITree> UITree::make(std::shared_ptr<UIElement> root) {
    // The constructor is private, so std::make_shared cannot be used. The shared pointer must
    // exist before weak_from_this in add can work. The root must not be null.
    std::shared_ptr<UITree> tree(new UITree(root));
    if (root->ref()) {
        tree->seenRefs_.insert(root->ref());
    }
    tree->boundCache_.insert(root->id(), tree->computeBounds(root->id()));
    root->uiTree = tree;
    return tree;
}

bool UITree::add(const std::shared_ptr<UIElement>& element, const QString& parentId) {
    if (!element) {
        return false;
    }
    // Elements without a platform element skip this test and are told apart by id alone.
    if (element->ref() && seenRefs_.count(element->ref()) > 0) {
        Logging::debug({"UITree#add: cycle detected"});
        return false;
    }
    if (!Tree::add(element, parentId)) {
        return false;
    }
    // Recorded only after the base class accepted the element, so one refused for an unknown
    // parent can be offered again later.
    if (element->ref()) {
        seenRefs_.insert(element->ref());
    }
    // Must follow Tree::add, since computeBounds looks up both the element and its parent link.
    boundCache_.insert(element->id(), computeBounds(element->id()));
    element->uiTree = weak_from_this();
    return true;
}

// A window at (0, 0) sized 800 x 600 holding a scroll area at (100, 100) sized 400 x 900 gives the
// area the region (100, 100) sized 400 x 500. A button inside inherits that region unchanged. The
// root's region is its own frame, whatever its role.
QRectF UITree::computeBounds(const QString& id) const {
    const auto element = Tree::element(id);
    Q_ASSERT_X(element, "UITree::computeBounds", "element does not exist");
    if (!element) {
        return {};
    }
    const auto parentElement = parent(id);
    if (!parentElement) {
        return element->frame();
    }
    const QRectF region = boundCache_.value(parentElement->id());
    if (isClippingRole(element->role()) || isClippingSubrole(element->subrole)) {
        return intersectRects(element->frame(), region);
    }
    // A popover may reach beyond its parent, so the inherited region is dropped.
    if (element->role() == QLatin1String("AXPopover")) {
        return element->frame();
    }
    return region;
}

std::optional<QRectF> UITree::cachedBounds(const QString& id) const {
    const auto found = boundCache_.constFind(id);
    if (found == boundCache_.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<QRectF> UITree::bounds(const QString& id) const {
    const auto element = Tree::element(id);
    const auto region = element ? cachedBounds(id) : std::nullopt;
    if (!region) {
        return std::nullopt;
    }
    return intersectRects(*region, element->frame());
}

// The order of the tests matters: the exception for empty groups must come before the test for an
// empty rectangle, which would reject them.
bool UITree::isVisible(const QString& id) const {
    const auto element = Tree::element(id);
    const auto visible = element ? bounds(id) : std::nullopt;
    if (!visible) {
        return false;
    }
    if (element->role() == QLatin1String("AXGroup") && element->size.width() == 0 &&
        element->size.height() == 0) {
        return true;
    }
    if (visible->width() == 0 || visible->height() == 0) {
        return false;
    }
    // Outside a web area, a non-empty visible rectangle is enough.
    if (!webAreaAncestor(*element)) {
        return true;
    }
    const auto parentElement = parent(id);
    const auto parentClip = parentElement ? bounds(parentElement->id()) : std::nullopt;
    // A line one unit high across the parent's full width stays visible at its top or bottom edge,
    // though isEdgeSliver would reject it. With a parent at y 100 and height 50, that means y 100
    // or 149.
    if (parentClip && visible->height() == 1 && visible->width() == parentClip->width() &&
        (visible->y() == parentClip->y() ||
         visible->y() == parentClip->y() + parentClip->height() - visible->height())) {
        return true;
    }
    return !isEdgeSliver(*element);
}

// Thin means a height of up to 2 at the top or bottom edge, or a width of exactly 1 at a side
// edge. Without a parent nothing is a sliver.
bool UITree::isEdgeSliver(const UIElement& element) const {
    const auto visible = bounds(element.id());
    const auto parentElement = parent(element.id());
    const auto parentVisible = parentElement ? bounds(parentElement->id()) : std::nullopt;
    if (!visible || !parentVisible) {
        return false;
    }
    if (visible->height() <= 2 &&
        (visible->y() == parentVisible->y() ||
         visible->y() + visible->height() == parentVisible->y() + parentVisible->height())) {
        return true;
    }
    return visible->width() == 1 &&
           (visible->x() == parentVisible->x() ||
            visible->x() + visible->width() == parentVisible->x() + parentVisible->width());
}

std::shared_ptr<UIElement> UITree::webAreaAncestor(const UIElement& element) const {
    // Starts at the parent, so a web area does not count as its own ancestor.
    for (auto current = parent(element.id()); current; current = parent(current->id())) {
        if (current->role() == QLatin1String("AXWebArea")) {
            return current;
        }
    }
    return nullptr;
}

std::vector<std::shared_ptr<UIElement>> UITree::depthFirst(const UIElement& start) const {
    std::vector<std::shared_ptr<UIElement>> result;
    auto first = Tree::element(start.id());
    if (!first) {
        return result;
    }
    std::vector<std::shared_ptr<UIElement>> stack{std::move(first)};
    while (!stack.empty()) {
        auto current = std::move(stack.back());
        stack.pop_back();
        const auto kids = children(current->id());
        result.push_back(std::move(current));
        if (kids) {
            // The last child is on top of the stack and comes out first: a root with children A
            // and B gives root, B, A.
            stack.insert(stack.end(), kids->begin(), kids->end());
        }
    }
    return result;
}

std::vector<std::shared_ptr<UIElement>> UITree::allElements() const {
    return depthFirst(*root());
}

XmlElement UITree::xmlDocument() const {
    // Built bottom-up: the depth-first order lists every element before its descendants, so going
    // through it backwards finishes each element's children before the element itself is placed.
    const auto order = allElements();
    // Holds finished subtrees until their parent takes them, so at the end the root's is the one
    // left.
    QHash<QString, XmlElement> built;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        XmlElement xml = (*it)->xmlElement();
        // Children were appended to their parent in depth-first order: the last child first.
        const auto kids = children((*it)->id());
        if (kids) {
            for (auto child = kids->rbegin(); child != kids->rend(); ++child) {
                xml.children.push_back(built.take((*child)->id()));
            }
        }
        built.insert((*it)->id(), std::move(xml));
    }
    return built.take(rootId_);
}
