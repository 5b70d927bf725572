#pragma once

// The platform services the application is wired with at start-up. The Linux set comes from
// createLinuxPlatformServices(); tests build theirs from the doubles in tests/support.

#include "Foundation/CrashReporter.h"
#include "Foundation/SystemLog.h"
#include "Platform/AlertPresenter.h"
#include "Platform/AudioBackend.h"
#include "Platform/AxBackend.h"
#include "Platform/BrowserUrlSource.h"
#include "Platform/HttpClient.h"
#include "Platform/InputSources.h"
#include "Platform/KeyMonitor.h"
#include "Platform/KeySink.h"
#include "Platform/KeyboardLayout.h"
#include "Platform/LaunchOnLogin.h"
#include "Platform/NameTagger.h"
#include "Platform/Pasteboard.h"
#include "Platform/SecretStore.h"
#include "Platform/ShortcutRegistry.h"
#include "Platform/SoundPlayer.h"
#include "Platform/StatusItem.h"
#include "Platform/WebSocketClient.h"
#include "Platform/WindowList.h"
#include "Platform/Workspace.h"

#include <memory>

struct PlatformServices {
    std::shared_ptr<SystemLog> systemLog;
    std::shared_ptr<AlertPresenter> alertPresenter;
    std::shared_ptr<CrashReporter> crashReporter;
    std::unique_ptr<StatusItem> statusItem;
    std::shared_ptr<Pasteboard> pasteboard = nullptr;
    // The keyboard services need an X display; without one they are null and the application
    // runs without global shortcuts, key output and the copy-key monitor.
    std::unique_ptr<ShortcutRegistry> shortcutRegistry = nullptr;
    std::unique_ptr<KeyMonitor> keyMonitor = nullptr;
    std::shared_ptr<KeySink> keySink = nullptr;
    std::shared_ptr<KeyboardLayout> keyboardLayout = nullptr;
    std::shared_ptr<InputSources> inputSources = nullptr;
    std::shared_ptr<HttpClient> httpClient = nullptr;
    std::shared_ptr<SecretStore> secretStore = nullptr;
    std::shared_ptr<AudioBackend> audioBackend;
    // Without these there are no sound effects and no launch at login.
    std::shared_ptr<SoundPlayer> soundPlayer = nullptr;
    std::shared_ptr<LaunchOnLogin> launchOnLogin = nullptr;
    // What context capture reads the desktop through; any of them may be missing (reads answer none).
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<AxBackend> axBackend;
    std::shared_ptr<WindowList> windowList;
    std::shared_ptr<BrowserUrlSource> browserUrlSource;
    // Makes the connections of the streaming speech sessions.
    WebSocketClientFactory webSocketClients = nullptr;
    std::shared_ptr<NameTagger> nameTagger = nullptr;
};
