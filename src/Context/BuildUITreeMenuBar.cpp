// The menu bar, the menu-bar extras and the Dock as trees. A Linux desktop has neither a global
// menu bar nor a Dock: there these reads find nothing and give what they give for nothing found.

#include "Context/AxAttributeAccess.h"
#include "Context/BuildUITree.h"
#include "Context/CGWindow.h"
#include "Context/ContextServices.h"
#include "Context/StandardOutput.h"
#include "Context/FrameGeometry.h"

#include <QSet>
#include <algorithm>

namespace {

using ElementPtr = std::shared_ptr<UIElement>;

QString rectText(const QRectF& rect) {
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(describeNumber(rect.x()), describeNumber(rect.y()), describeNumber(rect.width()),
             describeNumber(rect.height()));
}

QString pointText(QPointF point) {
    return QStringLiteral("(%1, %2)").arg(describeNumber(point.x()), describeNumber(point.y()));
}

// Null without a backend; callers hand the result on to the attribute reads, whose missing answer
// ends the work.
AXUIElement applicationElement(qint64 pid) {
    const auto backend = sharedAxBackend();
    return backend ? backend->createApplication(pid) : nullptr;
}

} // namespace

// An unreadable item is left out, but if the item list itself cannot be read the result is none
// rather than a bar without items.
std::shared_ptr<UITree> BuildUITree::buildMenuBarTree(const AXUIElement& app) {
    const auto menuBarRef = AxAccess::attribute<AXUIElement>(app, QStringLiteral("AXMenuBar"));
    if (!menuBarRef || !*menuBarRef) {
        return nullptr;
    }
    auto menuBar = UIElement::fromElement(*menuBarRef, fetchSearchAttributes_);
    if (!menuBar) {
        return nullptr;
    }
    const auto items =
        AxAccess::attribute<std::vector<AXUIElement>>(*menuBarRef, QStringLiteral("AXVisibleChildren"));
    if (!items) {
        return nullptr;
    }
    auto tree = UITree::make(menuBar);
    for (const ElementPtr& item : readElements(*items)) {
        tree->add(item, *menuBar);
    }
    return tree;
}

// Works from windows to applications: on-screen windows inside the bar give the process ids, each
// process is asked for its extras, and each extra is checked against the screen before it is kept.
// A failure skips one application or one extra and the others still come through.
std::vector<std::shared_ptr<UITree>> BuildUITree::buildMenuBarExtraTrees(const UIElement& menuBar) {
    const std::vector<CGWindow> windows = CGWindow::onScreenWindows();
    // These point into windows, which therefore has to stay unchanged until the function returns.
    std::vector<const CGWindow*> barWindows;
    QList<qint32> pids;
    for (const CGWindow& window : windows) {
        if (!window.isMenubarWindow() && isContained(window.frame, menuBar.frame())) {
            barWindows.push_back(&window);
            // An application with several windows in the bar is asked only once, otherwise its
            // extras would appear repeatedly.
            if (!pids.contains(window.pid)) {
                pids.append(window.pid);
            }
        }
    }

    const auto workspace = sharedWorkspace();
    const auto backend = sharedAxBackend();
    std::vector<ElementPtr> extras;
    for (const qint32 pid : pids) {
        const auto application = workspace ? workspace->runningApplication(pid) : std::nullopt;
        if (!application) {
            printLine(QStringLiteral("could not find app with pid %1").arg(pid));
            continue;
        }
        const QString name = application->localizedName.value_or(QStringLiteral("<nil>"));
        const AXUIElement appElement = applicationElement(pid);
        if (backend && appElement) {
            // The timeout is in seconds, so 50 ms. It is set before the first read from this
            // application, so that one slow to answer does not hold up the rest.
            backend->setMessagingTimeout(appElement, 0.05f);
        }
        const auto extrasBar =
            AxAccess::attribute<AXUIElement>(appElement, QStringLiteral("AXExtrasMenuBar"));
        if (!extrasBar || !*extrasBar) {
            printLine(QStringLiteral("failed to fetch extra menubar ref for ") + name);
            continue;
        }
        const auto refs =
            AxAccess::attribute<std::vector<AXUIElement>>(*extrasBar, QStringLiteral("AXChildren"));
        if (!refs) {
            printLine(QStringLiteral("failed to fetch menubar extra refs for ") + name);
            continue;
        }
        for (const AXUIElement& ref : *refs) {
            auto extra = UIElement::fromElement(ref, fetchSearchAttributes_);
            if (!extra) {
                printLine(QStringLiteral("failed to fetch menubar extra attributes for ") + name);
                continue;
            }
            const QPointF center = rectCenter(extra->frame());
            if (!rectContainsPoint(menuBar.frame(), center)) {
                printLine(QStringLiteral("removed out-of-bounds menubar extra: app=") + name +
                          QStringLiteral(", frame=") + rectText(extra->frame()) +
                          QStringLiteral(", center=") + pointText(center));
                continue;
            }
            // The application must report this very element at the extra's centre. An extra that
            // is listed but covered by another element, or not really shown there, is dropped
            // without a log line.
            const auto hit = AxAccess::elementAtPosition(appElement, center.x(), center.y());
            if (!hit || !*hit || !extra->ref() || !(*hit)->equals(*extra->ref())) {
                continue;
            }
            // The window drawn for an extra can be larger than the element but share its centre.
            // An extra at (1200, 1) sized 30 by 22 and a window at (1196, 0) sized 38 by 24 both
            // centre on (1215, 12), so the extra takes the window's frame.
            const auto sameCenter =
                std::find_if(barWindows.begin(), barWindows.end(),
                             [&](const CGWindow* window) { return rectCenter(window->frame) == center; });
            if (sameCenter != barWindows.end()) {
                extra->position = (*sameCenter)->frame.topLeft();
                extra->size = (*sameCenter)->frame.size();
            } else {
                // Without a matching window, only the vertical extent is stretched to the bar: in
                // a bar at y 0 with height 24, an extra at (1200, 5) sized 30 by 14 becomes (1200,
                // 0) sized 30 by 24.
                extra->position.setY(menuBar.position.y());
                extra->size.setHeight(menuBar.size.height());
            }
            // Each extra ends up as the root of its own tree, so the application's name has to
            // travel on the element.
            extra->addCustomAttribute(QStringLiteral("App"), name);
            extras.push_back(std::move(extra));
        }
    }
    // Extras were gathered per process in window order, which says nothing about their place in
    // the bar. Sorting runs after the frames were adjusted, and equal x positions keep their
    // gathered order.
    std::stable_sort(extras.begin(), extras.end(), [](const ElementPtr& a, const ElementPtr& b) {
        return a->position.x() < b->position.x();
    });
    std::vector<std::shared_ptr<UITree>> trees;
    trees.reserve(extras.size());
    for (ElementPtr& extra : extras) {
        trees.push_back(UITree::make(std::move(extra)));
    }
    return trees;
}

// Goes from the Dock process to its first AXList child and then to that list's items. A missing
// step gives none, while an item that cannot be read is merely left out.
std::shared_ptr<UITree> BuildUITree::buildDockTree() {
    const auto workspace = sharedWorkspace();
    const auto docks = workspace ? workspace->runningApplications(QStringLiteral("com.apple.dock"))
                                 : std::vector<RunningApplication>();
    if (docks.empty()) {
        return nullptr;
    }
    const auto top = AxAccess::attribute<std::vector<AXUIElement>>(
        applicationElement(docks.front().processIdentifier), QStringLiteral("AXChildren"));
    if (!top) {
        return nullptr;
    }
    ElementPtr list;
    // The loop owns the temporary vector, so moving the match out is fine; other top-level
    // elements are discarded with it.
    for (ElementPtr& element : readElements(*top)) {
        if (element->role() == QLatin1String("AXList")) {
            list = std::move(element);
            break;
        }
    }
    // A list without its platform element cannot be asked for its items.
    if (!list || !list->ref()) {
        return nullptr;
    }
    const auto items =
        AxAccess::attribute<std::vector<AXUIElement>>(list->ref(), QStringLiteral("AXChildren"));
    if (!items) {
        return nullptr;
    }
    // The list becomes the root and the items its direct children; nothing below an item is read.
    auto tree = UITree::make(list);
    for (const ElementPtr& item : readElements(*items)) {
        tree->add(item, *list);
    }
    return tree;
}
