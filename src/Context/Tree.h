#pragma once

// A rooted, grow-only tree of identifiable elements addressed by their `id`: each element has one
// parent (the root none) and its children in the order they were added. Elements are added below
// an element already present and never removed, moved or replaced. The tree holds its elements
// through shared pointers. Filled by one builder at a time and then read; no locking.

#include <QHash>
#include <memory>
#include <optional>
#include <vector>

template <typename Element> class Tree {
public:
    using ElementPtr = std::shared_ptr<Element>;
    using Id = std::decay_t<decltype(std::declval<const Element&>().id())>;

    explicit Tree(ElementPtr root) : rootId_(root->id()) { elements_.insert(rootId_, std::move(root)); }
    virtual ~Tree() = default;

    ElementPtr root() const { return elements_.value(rootId_); }
    qint64 count() const { return elements_.size(); }

    // Every element once; in no particular order here (derived trees give an order).
    virtual std::vector<ElementPtr> allElements() const {
        return std::vector<ElementPtr>(elements_.cbegin(), elements_.cend());
    }

    ElementPtr element(const Id& id) const { return elements_.value(id); }
    bool contains(const Element& element) const { return contains(element.id()); }
    bool contains(const Id& id) const { return elements_.contains(id); }

    ElementPtr parent(const Element& element) const { return parent(element.id()); }
    // None for the root and for an id that is not in the tree.
    ElementPtr parent(const Id& id) const {
        const auto found = parentIdById_.constFind(id);
        return found == parentIdById_.constEnd() ? nullptr : elements_.value(*found);
    }

    std::optional<std::vector<ElementPtr>> children(const Element& element) const {
        return children(element.id());
    }
    // None when the id is not in the tree; the empty list for an element without children.
    std::optional<std::vector<ElementPtr>> children(const Id& id) const {
        if (!elements_.contains(id)) {
            return std::nullopt;
        }
        std::vector<ElementPtr> result;
        const auto found = childIdsById_.constFind(id);
        if (found != childIdsById_.constEnd()) {
            result.reserve(std::size_t(found->size()));
            for (const Id& childId : *found) {
                result.push_back(elements_.value(childId));
            }
        }
        return result;
    }
    // The number of children without building the list.
    qsizetype childCount(const Id& id) const { return childIdsById_.value(id).size(); }

    bool add(const ElementPtr& element, const Element& parent) { return add(element, parent.id()); }
    // False (and nothing changes) when the id is already present or the parent is not in the tree.
    virtual bool add(const ElementPtr& element, const Id& parentId) {
        if (!element || elements_.contains(element->id()) || !elements_.contains(parentId)) {
            return false;
        }
        elements_.insert(element->id(), element);
        parentIdById_.insert(element->id(), parentId);
        childIdsById_[parentId].append(element->id());
        return true;
    }

    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

protected:
    const Id rootId_;

private:
    QHash<Id, ElementPtr> elements_;
    QHash<Id, Id> parentIdById_;
    QHash<Id, QList<Id>> childIdsById_;
};
