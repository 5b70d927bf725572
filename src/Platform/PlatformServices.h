#pragma once

// The platform services the application is wired with at start-up. The Linux set comes from
// createLinuxPlatformServices(); tests build theirs from the doubles in tests/support.

#include "Platform/AlertPresenter.h"
#include "Platform/AxBackend.h"
#include "Platform/BrowserUrlSource.h"
#include "Platform/CrashReporter.h"
#include "Platform/StatusItem.h"
#include "Platform/SystemLog.h"
#include "Platform/WindowList.h"
#include "Platform/Workspace.h"

#include <memory>

struct PlatformServices {
    std::shared_ptr<SystemLog> systemLog;
    std::shared_ptr<AlertPresenter> alertPresenter;
    std::shared_ptr<CrashReporter> crashReporter;
    std::unique_ptr<StatusItem> statusItem;
    // What context capture reads the desktop through; any of them may be missing (reads answer none).
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<AxBackend> axBackend;
    std::shared_ptr<WindowList> windowList;
    std::shared_ptr<BrowserUrlSource> browserUrlSource;
};
