// The read-only queries over one captured tree: the relevant elements with the merge rules, the
// text search, the sections and the element under a screen point.

#include "Context/UITree.h"
#include "Context/FrameGeometry.h"
#include "Core/Geometry.h"
#include "Core/TextUtilities.h"

#include <QSet>
#include <algorithm>
#include <set>
#include <tuple>

namespace {

using ElementPtr = std::shared_ptr<UIElement>;

bool hasRole(const UIElement& element, const char* role) {
    return element.role() == QLatin1String(role);
}

bool hasRoleIn(const UIElement& element, std::initializer_list<const char*> roles) {
    for (const char* role : roles) {
        if (element.role() == QLatin1String(role)) {
            return true;
        }
    }
    return false;
}

// An element without a clipped frame fails here, and so does a thin line: 300 × 1 is out, because
// both sides must exceed one point.
bool isLargerThanOnePoint(const std::optional<QRectF>& rect) {
    return rect && rect->width() > 1.0 && rect->height() > 1.0;
}

} // namespace

// Folds text so that spelling variants compare equal: lower case, with spaces, plain hyphens and
// the non-breaking hyphen U+2011 removed. "Wi-Fi 6" becomes "wifi6", as does "wi fi 6". Both sides
// of a comparison must go through it.
QString UITree::matchNormalized(const QString& text) {
    QString lowered = text.toLower();
    lowered.remove(u' ');
    lowered.remove(QChar(0x2011));
    lowered.remove(u'-');
    return lowered;
}

// Finds the nearest descendants whose ids are in the set. The walk does not go below a hit, so a
// member nested inside another member is not returned, while elements outside the set are walked
// through. The element itself is not part of the answer, and an element without children gives an
// empty list.
std::vector<ElementPtr> UITree::includedDescendants(const UIElement& element,
                                                    const QSet<QString>& ids) const {
    std::vector<ElementPtr> result;
    std::vector<ElementPtr> stack = children(element.id()).value_or(std::vector<ElementPtr>());
    while (!stack.empty()) {
        ElementPtr current = std::move(stack.back());
        stack.pop_back();
        if (ids.contains(current->id())) {
            result.push_back(std::move(current));
            continue;
        }
        const auto kids = children(current->id());
        if (kids) {
            stack.insert(stack.end(), kids->begin(), kids->end());
        }
    }
    return result;
}

std::vector<ElementPtr> UITree::relevantElements(bool unmerged) const {
    // Walk: collect what is larger than one point; leave out invisible children, repeated text
    // areas and images in a web area that lie over one of its links or buttons.
    std::vector<ElementPtr> collected;
    // The stack pops the last child first, so collected holds each parent before its descendants
    // and later siblings before earlier ones. The merge pass below relies on the parent-first
    // order.
    std::vector<ElementPtr> stack{root()};
    while (!stack.empty()) {
        ElementPtr current = std::move(stack.back());
        stack.pop_back();
        // Too small an element is only left out itself; its children are still walked, since a
        // container with no usable frame can hold visible content.
        if (isLargerThanOnePoint(current->clippedFrame())) {
            collected.push_back(current);
        }
        const auto kids = children(current->id()).value_or(std::vector<ElementPtr>());
        std::vector<QPointF> clickableCenters;
        for (const ElementPtr& kid : kids) {
            if (hasRoleIn(*kid, {"AXLink", "AXPopUpButton", "AXButton"})) {
                clickableCenters.push_back(rectCenter(kid->frame()));
            }
        }
        std::vector<ElementPtr> next;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            const ElementPtr& kid = kids[i];
            // Skipping a child here drops its whole subtree, because its own children are reached
            // only through the stack.
            if (!isVisible(*kid)) {
                continue;
            }
            if (i > 0) {
                const ElementPtr& previous = kids[i - 1];
                // The comparison is with the neighbour in kids, not with the last child kept, so a
                // run of three text areas with one frame leaves only the first.
                if (hasRole(*kid, "AXTextArea") && hasRole(*previous, "AXTextArea") &&
                    kid->frame() == previous->frame()) {
                    continue;
                }
                if (hasRole(*current, "AXWebArea") && hasRole(*kid, "AXImage")) {
                    // An image is dropped when the centre of a sibling link or button falls inside
                    // its frame. An image at (0, 0) of 200 × 100 goes when a link's centre is at
                    // (50, 40), and stays when the centre is at (250, 40).
                    const QRectF frame = kid->frame();
                    const bool coversClickable =
                        std::any_of(clickableCenters.begin(), clickableCenters.end(),
                                    [&](QPointF center) { return frame.contains(center); });
                    if (coversClickable) {
                        continue;
                    }
                }
            }
            next.push_back(kid);
        }
        stack.insert(stack.end(), next.begin(), next.end());
    }

    // From here on the merge rules change only this set of ids. The collected list stays as it is
    // and supplies the order of the result.
    QSet<QString> relevant;
    for (const ElementPtr& element : collected) {
        if (element->isContentElement()) {
            relevant.insert(element->id());
        }
    }
    // The unmerged answer skips the merge rules and also the removal of static texts that share a
    // frame.
    if (unmerged) {
        std::vector<ElementPtr> result;
        for (const ElementPtr& element : collected) {
            if (relevant.contains(element->id())) {
                result.push_back(element);
            }
        }
        return result;
    }

    // Going backwards handles descendants before their ancestors, so a container sees its contents
    // as the earlier merges left them. Walking forwards would let a row or button decide on
    // members that are later removed or added.
    for (auto it = collected.rbegin(); it != collected.rend(); ++it) {
        const UIElement& element = **it;
        const bool inSet = relevant.contains(element.id());
        // Evaluated on demand against the current set, so the subtree is walked only by the rules
        // that need it, and a call after a removal gives a different answer.
        const auto descendants = [&] { return includedDescendants(element, relevant); };
        const auto removeAll = [&](const std::vector<ElementPtr>& members) {
            for (const ElementPtr& member : members) {
                relevant.remove(member->id());
            }
        };
        const auto parentElement = parent(element.id());

        // A link as high as the visible part of its web area is taken out, while its contents
        // remain candidates. This comes before the control rule, which would otherwise let the
        // link absorb its texts and images.
        if (hasRole(element, "AXLink") && parentElement && hasRole(*parentElement, "AXWebArea")) {
            const auto own = element.clippedFrame();
            const auto parents = parentElement->clippedFrame();
            if (own && parents && own->height() == parents->height()) {
                relevant.remove(element.id());
                continue;
            }
        }
        if (inSet &&
            hasRoleIn(element, {"AXButton", "AXPopUpButton", "AXRadioButton", "AXCheckBox", "AXLink"})) {
            const auto members = descendants();
            // A sole member that covers the control's centre merges into it whatever its role. For
            // a button at (0, 0) of 100 × 20 the centre is (50, 10), so a group at (10, 2) of 80 ×
            // 16 goes. In other cases only texts and images go, and a nested button, for example,
            // stays.
            if (members.size() == 1 && members.front()->frame().contains(rectCenter(element.frame()))) {
                relevant.remove(members.front()->id());
            } else {
                for (const ElementPtr& member : members) {
                    if (hasRoleIn(*member, {"AXStaticText", "AXImage"})) {
                        relevant.remove(member->id());
                    }
                }
            }
            continue;
        }
        if (inSet && hasRole(element, "AXRow")) {
            // When a row's only child is a link with exactly the row's frame, both would name the
            // same area, so the link stands for the row. The link must still be in the set, or
            // neither would remain.
            const auto kids = children(element.id()).value_or(std::vector<ElementPtr>());
            if (kids.size() == 1 && hasRole(*kids.front(), "AXLink") &&
                kids.front()->frame() == element.frame() && relevant.contains(kids.front()->id())) {
                relevant.remove(element.id());
                continue;
            }
            const auto members = descendants();
            if (!members.empty()) {
                // A row normally gives way to its members. It is kept, and the text dropped
                // instead, only when its single member is a static text whose value occurs in the
                // row's description or title: with the description "Inbox, 3 unread" the text
                // "Inbox" goes. A value of one character does not count, as it could occur in a
                // label by chance. A row without members stays.
                bool keepRow = false;
                if (members.size() == 1 && hasRole(*members.front(), "AXStaticText")) {
                    const UIElement& text = *members.front();
                    QStringList labels;
                    for (const auto& label : {element.description, element.title}) {
                        if (label && !label->isEmpty()) {
                            labels.append(*label);
                        }
                    }
                    if (text.value && text.value->size() > 1 &&
                        std::any_of(labels.begin(), labels.end(),
                                    [&](const QString& label) { return label.contains(*text.value); })) {
                        relevant.remove(text.id());
                        keepRow = true;
                    }
                }
                if (!keepRow) {
                    relevant.remove(element.id());
                }
                continue;
            }
        }
        // These two absorb every included descendant, whatever its role, unlike the button rule
        // above.
        if (inSet && (hasRole(element, "AXComboBox") || hasRole(element, "AXMenuItem"))) {
            removeAll(descendants());
            continue;
        }
        // A cell with nothing included inside it is added, so that an empty table cell can still
        // be found. A row above it is handled later and then counts the cell among its members.
        if (!inSet && hasRole(element, "AXCell")) {
            if (descendants().empty()) {
                relevant.insert(element.id());
                continue;
            }
        }
        // A described group replaces its texts when its description begins with their joined
        // values. The texts "Total" and "5 items" join to "total5items", which begins the folded
        // description "Total 5 items, selected", so the group goes in and the texts go out. At
        // least two children are needed, and all must be static texts.
        if (!inSet && hasRole(element, "AXGroup") && element.description) {
            const auto kids = children(element.id()).value_or(std::vector<ElementPtr>());
            const bool allTexts =
                kids.size() >= 2 && std::all_of(kids.begin(), kids.end(), [](const ElementPtr& kid) {
                    return hasRole(*kid, "AXStaticText");
                });
            if (allTexts) {
                QString joined;
                for (const ElementPtr& kid : kids) {
                    joined += kid->value.value_or(QString());
                }
                const QString normalizedJoin = matchNormalized(joined);
                const QString normalizedDescription = matchNormalized(*element.description);
                // Every string starts with the empty string, so without the first check texts that
                // have no values would always count as a match.
                if (!normalizedJoin.isEmpty() && !normalizedDescription.isEmpty() &&
                    normalizedDescription.startsWith(normalizedJoin)) {
                    removeAll(kids);
                    relevant.insert(element.id());
                }
                continue;
            }
        }
        if (inSet && hasRole(element, "AXTextArea")) {
            for (const ElementPtr& member : descendants()) {
                if (hasRole(*member, "AXStaticText")) {
                    relevant.remove(member->id());
                }
            }
            continue;
        }
        // An absent description or subrole compares unequal to the text, so both must be present
        // for this removal.
        if (inSet && hasRole(element, "AXImage") && element.description == QStringLiteral("grain") &&
            parentElement && hasRole(*parentElement, "AXGroup") &&
            parentElement->subrole == QStringLiteral("AXHostingView")) {
            relevant.remove(element.id());
        }
    }

    // The first static text with a given frame stands for the others with that frame.
    std::vector<ElementPtr> result;
    // First means first in the walk, so among siblings with one frame the last child is kept. The
    // four numbers must be exactly equal, and other roles are not compared.
    std::set<std::tuple<double, double, double, double>> textFrames;
    for (const ElementPtr& element : collected) {
        if (!relevant.contains(element->id())) {
            continue;
        }
        if (hasRole(*element, "AXStaticText")) {
            const QRectF frame = element->frame();
            if (!textFrames.emplace(frame.x(), frame.y(), frame.width(), frame.height()).second) {
                continue;
            }
        }
        result.push_back(element);
    }
    return result;
}

// Filters the relevant elements and keeps their order. An element matches when one of its texts
// contains the folded query; texts are tested one by one, so a query that runs from the title into
// the value finds nothing.
std::vector<ElementPtr> UITree::searchElements(const QString& query, bool unmerged) const {
    std::vector<ElementPtr> relevant = relevantElements(unmerged);
    const QString normalizedQuery = matchNormalized(query);
    // The test comes after folding, so a query of only spaces or hyphens also returns everything.
    if (normalizedQuery.isEmpty() || normalizedQuery == QLatin1String("*") ||
        normalizedQuery == QLatin1String(";")) {
        return relevant;
    }
    std::vector<ElementPtr> result;
    for (const ElementPtr& element : relevant) {
        QStringList texts;
        const auto addText = [&](const std::optional<QString>& text) {
            if (text) {
                texts.append(*text);
            }
        };
        addText(element->title);
        // Without the prefix the query "button" still finds an AXButton, while "ax" does not match
        // every element through its role.
        texts.append(deletingPrefix(element->role(), QStringLiteral("AX")));
        addText(element->subrole);
        addText(element->value);
        addText(element->description);
        addText(element->help);
        addText(element->roleDescription);
        addText(element->placeholderValue);
        for (const auto& [name, value] : element->customAttributes) {
            texts.append(value);
        }
        if (std::any_of(texts.begin(), texts.end(), [&](const QString& text) {
                return matchNormalized(text).contains(normalizedQuery);
            })) {
            result.push_back(element);
        }
    }
    return result;
}

// Gives the root and then the outermost scroll areas and landmarks. The walk stops at a section,
// so one nested in another is not listed separately.
std::vector<ElementPtr> UITree::sections() const {
    const ElementPtr rootElement = root();
    std::vector<ElementPtr> result{rootElement};
    std::vector<ElementPtr> stack{rootElement};
    while (!stack.empty()) {
        ElementPtr current = std::move(stack.back());
        stack.pop_back();
        const auto clipped = current->clippedFrame();
        // The root is already in the result, and an element without a usable visible frame cannot
        // be a section, but the children of both may be, so they are still searched.
        const bool pushChildren = current->id() == rootElement->id() || !clipped || clipped->width() <= 1.0 ||
                                  clipped->height() <= 1.0;
        if (!pushChildren) {
            const bool isSection =
                hasRole(*current, "AXScrollArea") ||
                (current->subrole && (*current->subrole == QLatin1String("AXLandmarkMain") ||
                                      *current->subrole == QLatin1String("AXLandmarkNavigation") ||
                                      *current->subrole == QLatin1String("AXLandmarkComplementary")));
            if (isSection) {
                result.push_back(std::move(current));
                continue;
            }
        }
        const auto kids = children(current->id());
        if (kids) {
            stack.insert(stack.end(), kids->begin(), kids->end());
        }
    }
    return result;
}

// Picks the smallest relevant element under the point, so a button of 80 × 20 wins over the 800 ×
// 600 area behind it. With equal areas the earlier candidate stays, and the result is null when
// nothing contains the point.
ElementPtr UITree::element(QPointF screenPoint) const {
    ElementPtr best;
    double bestArea = 0;
    for (const ElementPtr& candidate : searchElements(QStringLiteral("*"))) {
        const auto visible = bounds(*candidate);
        // The rectangle is flipped only for this test, because the point is in screen coordinates;
        // the area below does not depend on the flip.
        if (!visible || !rectContainsPoint(Geometry::flippedToScreenCoordinates(*visible), screenPoint)) {
            continue;
        }
        const double area = visible->width() * visible->height();
        if (!best || area < bestArea) {
            best = candidate;
            bestArea = area;
        }
    }
    return best;
}
