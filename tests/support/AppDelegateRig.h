#pragma once

// The application delegate wired with the platform doubles: a recorded status item, shortcut
// registry, sound player, launch-at-login switch, alerts, crash reporter, a memory clipboard and
// a fake sound server whose microphone is "mic", and recorded windows. Without an HTTP client given,
// a recording one that fails every request.

#include "App/AppDelegate.h"
#include "support/FakeAudioBackend.h"
#include "support/FakeWorkspace.h"
#include "support/MemoryPasteboard.h"
#include "support/RecordingAlertPresenter.h"
#include "support/RecordingAppWindows.h"
#include "support/RecordingCrashReporter.h"
#include "support/RecordingLaunchOnLogin.h"
#include "support/RecordingShortcutRegistry.h"
#include "support/RecordingSoundPlayer.h"
#include "support/RecordingStatusItem.h"

#include <QStringList>
#include <memory>

class AppDelegateRig {
public:
    explicit AppDelegateRig(std::shared_ptr<HttpClient> httpClient = nullptr);
    ~AppDelegateRig();

    void launch();
    void settle();
    // The titles of the status menu's items; a separator reads "-".
    QStringList menuTitles() const;

    RecordingAppWindows windows;
    std::shared_ptr<RecordingAlertPresenter> alerts = std::make_shared<RecordingAlertPresenter>();
    std::shared_ptr<RecordingCrashReporter> reporter = std::make_shared<RecordingCrashReporter>();
    std::shared_ptr<RecordingSoundPlayer> sounds = std::make_shared<RecordingSoundPlayer>();
    std::shared_ptr<RecordingLaunchOnLogin> launchOnLogin = std::make_shared<RecordingLaunchOnLogin>();
    std::shared_ptr<FakeAudioBackend> backend = std::make_shared<FakeAudioBackend>();
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    RecordingStatusItem* statusItem = nullptr;
    RecordingShortcutRegistry* shortcuts = nullptr;
    std::unique_ptr<AppDelegate> delegate;
};
