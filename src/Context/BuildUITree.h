#pragma once

// Builds the UITree of what the accessibility service exposes of another application: the
// focused window (a depth-first walk), the menu bar, the menu-bar extras and the Dock. Only
// reads; never changes the inspected application. One instance builds one tree, synchronously,
// on the caller's thread.
//
// The window walk reads each child without its texts, adds it, and goes on below it only when
// the tree finds it visible (then its texts are read when fetchSearchAttributes is on). Images
// are never descended. Below a browser's web area one search query replaces the walk: it finds the
// interactive elements and the texts and headings of the page that are on screen. A walk stops at
// `maxElements` elements or when `timeBudget` has passed and keeps what it has: an application that reports
// an endless or very slow hierarchy cannot hold a capture up.

#include "Context/AxAttributeAccess.h"
#include "Context/UITree.h"
#include "Platform/Workspace.h"

#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class BuildUITree {
public:
    static constexpr qint64 defaultMaxElements = 20000;
    static constexpr std::chrono::milliseconds defaultTimeBudget{5000};

    BuildUITree(bool fetchSearchAttributes, bool useSearchPredicate, std::optional<QUrl> url = std::nullopt);

    bool fetchSearchAttributes() const { return fetchSearchAttributes_; }
    bool useSearchPredicate() const { return useSearchPredicate_; }
    // The page address; set by the walk when it meets Safari's address field.
    std::optional<QUrl> url;
    qint64 maxElements = defaultMaxElements;
    std::chrono::milliseconds timeBudget = defaultTimeBudget;

    // The focused window's tree, rooted at `window` (already read by the caller).
    std::shared_ptr<UITree> buildWindowTree(const std::shared_ptr<UIElement>& window,
                                            const RunningApplication& app);
    // Reads the window fully first; none when it cannot be read.
    std::shared_ptr<UITree> buildWindowTree(const AXUIElement& windowElement, const RunningApplication& app);
    // The shortened tree of an application whose window is one web area: the title-bar buttons,
    // the web area under the window's centre and the query's results below it.
    std::shared_ptr<UITree> buildWebAreaTree(const std::shared_ptr<UIElement>& window,
                                             const RunningApplication& app);
    // The visible interactive descendants of the element, found by one search query.
    std::vector<std::shared_ptr<UIElement>> searchPredicateChildren(const UIElement& element);

    // The menu bar of an application element with its top-level items; none when it cannot be read.
    std::shared_ptr<UITree> buildMenuBarTree(const AXUIElement& app);
    // One single-element tree per menu-bar extra inside the menu bar, left to right.
    std::vector<std::shared_ptr<UITree>> buildMenuBarExtraTrees(const UIElement& menuBar);
    // The Dock's list with its items; none when there is no Dock.
    std::shared_ptr<UITree> buildDockTree();

    // Whether the last build stopped at the element or time limit.
    bool wasTruncated() const { return truncated_; }

private:
    // Child lists read ahead for the elements with these ids, each used once.
    using ChildLists = std::unordered_map<QString, Result<std::vector<AXConvertedValue>, AXError>>;

    std::shared_ptr<UITree> walkWindow(const std::shared_ptr<UIElement>& window,
                                       const RunningApplication& app);
    std::vector<std::shared_ptr<UIElement>> children(const UIElement& element, const RunningApplication& app,
                                                     ChildLists* ahead = nullptr);
    std::vector<std::shared_ptr<UIElement>> readElements(const std::vector<AXUIElement>& elements) const;

    const bool fetchSearchAttributes_;
    const bool useSearchPredicate_;
    bool truncated_ = false;
};
