/*
 * Gathers the Linux implementations of the program's services into one PlatformServices value. The
 * three keyboard services come from a std::async worker while the calling thread fills the other
 * fields, and both halves meet at keyboard.get() just before the return. Some fields are built
 * from others, the crash reporter from the HTTP client and the URL source from the accessibility
 * backend, so those assignments have to keep their order.
 */
#include "Platform/linux/LinuxPlatform.h"

#include "Platform/HeuristicNameTagger.h"
#include "Platform/QtAccessibilityAxBackend.h"
#include "Platform/SelfRoutingAxBackend.h"
#include "Platform/UserDefaults.h"
#include "Platform/linux/AccessibilityBrowserUrlSource.h"
#include "Platform/linux/AtspiAxBackend.h"
#include "Platform/linux/HttpCrashReporter.h"
#include "Platform/linux/LibsecretSecretStore.h"
#include "Platform/linux/MessageBoxAlertPresenter.h"
#include "Platform/linux/NetworkModule.h"
#include "Platform/linux/PulseAudioBackend.h"
#include "Platform/linux/PulseSoundPlayer.h"
#include "Platform/linux/QtPasteboard.h"
#include "Platform/linux/SyslogSystemLog.h"
#include "Platform/linux/TrayStatusItem.h"
#include "Platform/linux/X11ShortcutRegistry.h"
#include "Platform/linux/X11WindowList.h"
#include "Platform/linux/X11Workspace.h"
#include "Platform/linux/XInputKeyMonitor.h"
#include "Platform/linux/XTestKeySink.h"
#include "Platform/linux/XdgLaunchOnLogin.h"
#include "Platform/linux/XkbInputSources.h"
#include "Platform/linux/XkbKeyboardLayout.h"

#include <QCoreApplication>
#include <future>
#include <tuple>

PlatformServices createLinuxPlatformServices() {
    // The keyboard's services each open an X connection of their own and read the keymap; a
    // worker makes them while this thread makes the rest.
    auto keyboard = std::async(std::launch::async, [] {
        return std::tuple{XTestKeySink::create(), XkbKeyboardLayout::create(), XkbInputSources::create()};
    });
    PlatformServices services;
    services.systemLog = std::make_shared<SyslogSystemLog>();
    services.alertPresenter = std::make_shared<MessageBoxAlertPresenter>();
    services.httpClient = NetworkModule::httpClient();
    // Shares the client assigned just above; moved before that line it would get a null pointer.
    services.crashReporter = std::make_shared<HttpCrashReporter>(services.httpClient);
    services.statusItem = std::make_unique<TrayStatusItem>();
    services.pasteboard = std::make_shared<QtPasteboard>();
    services.shortcutRegistry = X11ShortcutRegistry::create(UserDefaults::standard());
    services.keyMonitor = XInputKeyMonitor::create();
    services.secretStore = std::make_shared<LibsecretSecretStore>();
    services.audioBackend = std::make_shared<PulseAudioBackend>();
    services.soundPlayer = std::make_shared<PulseSoundPlayer>();
    services.launchOnLogin = std::make_shared<XdgLaunchOnLogin>(QCoreApplication::applicationFilePath());
    services.workspace = std::make_shared<X11Workspace>();
    // The third argument is the address of a function, not a call to it: the routing backend
    // receives the test itself along with both backends.
    services.axBackend = std::make_shared<SelfRoutingAxBackend>(std::make_shared<AtspiAxBackend>(),
                                                                std::make_shared<QtAccessibilityAxBackend>(),
                                                                &QtAccessibilityAxBackend::owns);
    services.windowList = std::make_shared<X11WindowList>();
    // Copies the shared pointer set by the statement for axBackend, so it has to come after it.
    services.browserUrlSource = std::make_shared<AccessibilityBrowserUrlSource>(services.axBackend);
    services.webSocketClients = NetworkModule::webSocketClients();
    services.nameTagger = std::make_shared<HeuristicNameTagger>();
    // The order here must match the tuple the worker returns. get() blocks until the worker is
    // done and rethrows an exception it ended with; asking for it last is what lets the two halves
    // overlap.
    std::tie(services.keySink, services.keyboardLayout, services.inputSources) = keyboard.get();
    return services;
}
