#pragma once

// Captures at one moment the trees a dictation's context draws on: the focused window of the
// frontmost application and the menu bar of the application that owns it with its extras. The
// window part and the menu-bar part run at the same time on threads of their own; when the
// frontmost application is this process, both run on the main thread instead, one after the
// other, so that our own windows are read in-process and never through a blocking request from
// the main thread into ourselves. Each tree is timed as a named interval in the debug log.
//
// build() blocks its caller until both parts are done. Only cancellation fails it.

#include "Context/UITrees.h"
#include "Foundation/Result.h"
#include "Platform/Workspace.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <utility>

enum class BuildUITreesError { cancelled };

QString localizedDescription(BuildUITreesError error);

class BuildUITrees {
public:
    // Set by the caller to cancel a capture that has not started its parts.
    using CancelToken = std::shared_ptr<std::atomic<bool>>;

    BuildUITrees(RunningApplication frontmostApp, std::shared_ptr<UIElement> frontmostWindow,
                 RunningApplication menubarApp, std::shared_ptr<UITree> dockUiTree,
                 bool fetchSearchAttributes);

    Result<UITrees, BuildUITreesError> build(CancelToken cancel = nullptr);
    Result<std::shared_ptr<UITree>, BuildUITreesError> fetchFrontmostWindowTree(CancelToken cancel = nullptr);
    Result<std::pair<std::shared_ptr<UITree>, std::vector<std::shared_ptr<UITree>>>, BuildUITreesError>
    fetchMenubarTrees(CancelToken cancel = nullptr);

    bool isTargetSelf() const { return isTargetSelf_; }

    // How long a capture of this process waits for the main thread before it gives up on the
    // part (it then keeps what the part has: the window alone, no menu bar).
    static constexpr std::chrono::milliseconds mainThreadWait{10000};

    struct Fields {
        RunningApplication frontmostApp;
        std::shared_ptr<UIElement> frontmostWindow;
        RunningApplication menubarApp;
        std::shared_ptr<UITree> dockUiTree;
        bool isTargetSelf = false;
        bool fetchSearchAttributes = false;
    };

private:
    // Shared with work posted to the main thread, which may outlive a capture that stopped waiting.
    std::shared_ptr<const Fields> fields_;
    const bool isTargetSelf_;
};
