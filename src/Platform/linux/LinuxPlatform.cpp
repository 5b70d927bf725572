#include "Platform/linux/LinuxPlatform.h"

#include "Platform/linux/AccessibilityBrowserUrlSource.h"
#include "Platform/linux/AtspiAxBackend.h"
#include "Platform/linux/HttpCrashReporter.h"
#include "Platform/linux/MessageBoxAlertPresenter.h"
#include "Platform/linux/SyslogSystemLog.h"
#include "Platform/linux/TrayStatusItem.h"
#include "Platform/linux/X11WindowList.h"
#include "Platform/linux/X11Workspace.h"

PlatformServices createLinuxPlatformServices() {
    PlatformServices services;
    services.systemLog = std::make_shared<SyslogSystemLog>();
    services.alertPresenter = std::make_shared<MessageBoxAlertPresenter>();
    services.crashReporter = std::make_shared<HttpCrashReporter>();
    services.statusItem = std::make_unique<TrayStatusItem>();
    services.workspace = std::make_shared<X11Workspace>();
    services.axBackend = std::make_shared<AtspiAxBackend>();
    services.windowList = std::make_shared<X11WindowList>();
    services.browserUrlSource = std::make_shared<AccessibilityBrowserUrlSource>(services.axBackend);
    return services;
}
