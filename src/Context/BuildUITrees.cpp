/*
 * Builds the window tree and the menu-bar trees of one capture and joins them with the dock tree
 * given at construction. build() calls the two fetch methods, which decide from isTargetSelf_
 * whether the part body runs on the calling thread or is handed to the main thread. The part
 * bodies are free functions that read only the shared Fields and the cancel token, so work left in
 * the main queue doesn't need the BuildUITrees object. A menu bar that can't be found gives empty
 * trees, not an error.
 */
#include "Context/BuildUITrees.h"

#include "Context/ApplicationFamilies.h"
#include "Context/AxAttributeAccess.h"
#include "Context/BuildUITree.h"
#include "Context/CGWindow.h"
#include "Context/ContextServices.h"
#include "Foundation/Logging.h"
#include "Platform/MainQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <future>

namespace {

using MenubarTrees = std::pair<std::shared_ptr<UITree>, std::vector<std::shared_ptr<UITree>>>;

// A null token counts as not cancelled, which is what the default argument of the public methods
// passes.
bool isCancelled(const BuildUITrees::CancelToken& cancel) {
    return cancel && cancel->load();
}

// A named interval of the capture, written to the debug log when it ends.
class SignpostInterval {
public:
    explicit SignpostInterval(const char* name) : name_(name) { clock_.start(); }
    // Elapsed nanoseconds become milliseconds with a fraction: 2,500,000 ns is logged as 2.5.
    ~SignpostInterval() { Logging::debug({"Signpost", name_, "ms:", double(clock_.nsecsElapsed()) / 1e6}); }
    SignpostInterval(const SignpostInterval&) = delete;
    SignpostInterval& operator=(const SignpostInterval&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the interval; the callers here pass
    // string literals.
    const char* name_;
    QElapsedTimer clock_;
};

// Runs the work on the main thread and waits for it (at most `wait` when called elsewhere).
template <typename T> std::optional<T> onMainThread(std::function<T()> work, std::chrono::milliseconds wait) {
    // On the main thread, queuing the work and then waiting would block the very thread that has
    // to run it, so it runs inline. It also runs inline when there is no application object.
    if (MainQueue::isMainThread() || !QCoreApplication::instance()) {
        return work();
    }
    // The queued work shares ownership of the promise, so it can still set its value after this
    // function has timed out and returned.
    auto promise = std::make_shared<std::promise<T>>();
    std::future<T> future = promise->get_future();
    MainQueue::async([promise, work = std::move(work)] { promise->set_value(work()); });
    // None means only that the wait ran out; the work is not withdrawn and may still run later.
    if (future.wait_for(wait) != std::future_status::ready) {
        return std::nullopt;
    }
    return future.get();
}

Result<std::shared_ptr<UITree>, BuildUITreesError> windowPartBody(const BuildUITrees::Fields& fields,
                                                                  bool useSearchPredicate,
                                                                  const BuildUITrees::CancelToken& cancel) {
    // The token is read once, before the build; a tree already being built runs to its end.
    if (isCancelled(cancel)) {
        return fail(BuildUITreesError::cancelled);
    }
    SignpostInterval interval("Fetch Frontmost Window UITree");
    BuildUITree builder(fields.fetchSearchAttributes, useSearchPredicate, std::nullopt);
    return builder.buildWindowTree(fields.frontmostWindow, fields.frontmostApp);
}

Result<MenubarTrees, BuildUITreesError> menubarPartBody(const BuildUITrees::Fields& fields,
                                                        const BuildUITrees::CancelToken& cancel) {
    const auto workspace = sharedWorkspace();
    const auto owner = workspace ? workspace->menuBarOwningApplication() : std::nullopt;
    // An empty pair is a success with a null menu-bar tree and no extras, so the capture still
    // delivers its window.
    if (!owner) {
        return MenubarTrees{};
    }
    const auto backend = sharedAxBackend();
    const auto menuBarRef = AxAccess::attribute<AXUIElement>(
        backend ? backend->createApplication(owner->processIdentifier) : nullptr,
        QStringLiteral("AXMenuBar"));
    const auto menuBar = menuBarRef && *menuBarRef ? UIElement::fromElement(*menuBarRef) : nullptr;
    if (!menuBar) {
        return MenubarTrees{};
    }
    const auto windows = CGWindow::onScreenWindows();
    // The bar counts as present only if a listed menu-bar window has the same frame as the
    // accessibility element. With an element at (0, 0, 1440, 24), an entry of height 24 matches
    // and one of height 30 does not.
    const bool matchesBarWindow = std::any_of(windows.begin(), windows.end(), [&](const CGWindow& window) {
        return window.isMenubarWindow() && window.frame == menuBar->frame();
    });
    if (!matchesBarWindow) {
        return MenubarTrees{};
    }
    if (isCancelled(cancel)) {
        return fail(BuildUITreesError::cancelled);
    }
    std::shared_ptr<UITree> menubarTree;
    {
        // The enclosing block ends this interval before the one for the extras starts, so the two
        // logged times do not overlap.
        SignpostInterval interval("Fetch Menubar UITree");
        BuildUITree builder(fields.fetchSearchAttributes, false, std::nullopt);
        menubarTree =
            builder.buildMenuBarTree(backend->createApplication(fields.menubarApp.processIdentifier));
    }
    if (isCancelled(cancel)) {
        return fail(BuildUITreesError::cancelled);
    }
    // The extras are looked up from this tree's root, so without the tree there is nothing to
    // start from.
    if (!menubarTree) {
        return MenubarTrees{};
    }
    SignpostInterval interval("Fetch Menubar Extra UITree");
    BuildUITree builder(fields.fetchSearchAttributes, false, std::nullopt);
    return MenubarTrees{menubarTree, builder.buildMenuBarExtraTrees(*menubarTree->root())};
}

} // namespace

QString localizedDescription(BuildUITreesError error) {
    switch (error) {
    case BuildUITreesError::cancelled:
        return QStringLiteral("The capture was cancelled.");
    }
    return {};
}

// frontmostApp is copied into Fields, not moved, because its process identifier is read again
// later in the same initializer list. fields_ is declared before isTargetSelf_ and so is ready
// when the latter is read from it.
BuildUITrees::BuildUITrees(RunningApplication frontmostApp, std::shared_ptr<UIElement> frontmostWindow,
                           RunningApplication menubarApp, std::shared_ptr<UITree> dockUiTree,
                           bool fetchSearchAttributes)
    : fields_(std::make_shared<Fields>(Fields{
          frontmostApp, std::move(frontmostWindow), std::move(menubarApp), std::move(dockUiTree),
          frontmostApp.processIdentifier == QCoreApplication::applicationPid(), fetchSearchAttributes})),
      isTargetSelf_(fields_->isTargetSelf) {}

Result<UITrees, BuildUITreesError> BuildUITrees::build(CancelToken cancel) {
    // Capturing this process runs the parts in sequence, and a failed window part returns before
    // the menu bar is touched.
    if (isTargetSelf_) {
        auto window = fetchFrontmostWindowTree(cancel);
        if (!window) {
            return fail(window.error());
        }
        auto menubar = fetchMenubarTrees(cancel);
        if (!menubar) {
            return fail(menubar.error());
        }
        return UITrees{window.value(), menubar.value().first, menubar.value().second, fields_->dockUiTree};
    }
    // The two parts at the same time: the window part on a thread of its own, the menu bar here.
    // A failed window part cancels the menu-bar part, which is still awaited.
    auto menubarCancel = std::make_shared<std::atomic<bool>>(isCancelled(cancel));
    // The thread uses `this`, which stays valid because the future of an async launch waits for
    // its thread, in get() or in its destructor, before build() can leave.
    auto windowFuture =
        std::async(std::launch::async, [this, cancel] { return fetchFrontmostWindowTree(cancel); });
    auto menubarFuture =
        std::async(std::launch::deferred, [this, menubarCancel] { return fetchMenubarTrees(menubarCancel); });
    // The deferred part runs inside this get(), on the calling thread, while the window thread
    // works. Swapping the two get() calls would make the parts run one after the other.
    auto menubar = menubarFuture.get();
    auto window = windowFuture.get();
    // When both parts fail, the window's error is the one reported.
    if (!window) {
        return fail(window.error());
    }
    if (!menubar) {
        return fail(menubar.error());
    }
    return UITrees{window.value(), menubar.value().first, menubar.value().second, fields_->dockUiTree};
}

Result<std::shared_ptr<UITree>, BuildUITreesError>
BuildUITrees::fetchFrontmostWindowTree(CancelToken cancel) {
    const bool useSearchPredicate = isBrowserApplication(fields_->frontmostApp);
    if (!isTargetSelf_) {
        return windowPartBody(*fields_, useSearchPredicate, cancel);
    }
    // The lambda holds its own reference to the fields and not `this`, since it may run after the
    // wait has ended and this object is gone.
    auto result = onMainThread<Result<std::shared_ptr<UITree>, BuildUITreesError>>(
        [fields = fields_, useSearchPredicate, cancel] {
            return windowPartBody(*fields, useSearchPredicate, cancel);
        },
        mainThreadWait);
    // A timeout is not an error, so build() goes on to the menu bar. Called off the main thread, a
    // capture of this process can therefore wait 10 s for each part, 20 s in all.
    if (!result) {
        return UITree::make(fields_->frontmostWindow);
    }
    return std::move(*result);
}

Result<MenubarTrees, BuildUITreesError> BuildUITrees::fetchMenubarTrees(CancelToken cancel) {
    if (!isTargetSelf_) {
        return menubarPartBody(*fields_, cancel);
    }
    auto result = onMainThread<Result<MenubarTrees, BuildUITreesError>>(
        [fields = fields_, cancel] { return menubarPartBody(*fields, cancel); }, mainThreadWait);
    if (!result) {
        return MenubarTrees{};
    }
    return std::move(*result);
}
