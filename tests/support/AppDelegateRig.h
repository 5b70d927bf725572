#pragma once

// The application delegate wired with the platform doubles: a recorded status item, shortcut
// registry, sound player, launch-at-login switch, alerts, crash reporter, a memory clipboard and
// keyring, a fake sound server whose microphone is "mic", recorded windows, and real WebSocket
// connections (for fixture servers). Without an HTTP client given, a recording one that fails
// every request; an accessibility double and a name tagger only when given. Text is delivered to
// the memory clipboard without key output, unless a desktop output is given (the real clipboard
// and key sink, for a delivery into another application's window).

#include "App/AppDelegate.h"
#include "support/FakeAudioBackend.h"
#include "support/FakeWorkspace.h"
#include "support/MemoryPasteboard.h"
#include "support/MemorySecretStore.h"
#include "support/RecordingAlertPresenter.h"
#include "support/RecordingAppWindows.h"
#include "support/RecordingCrashReporter.h"
#include "support/RecordingLaunchOnLogin.h"
#include "support/RecordingShortcutRegistry.h"
#include "support/RecordingSoundPlayer.h"
#include "support/RecordingStatusItem.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class AppDelegateRig {
public:
    struct DesktopOutput {
        std::shared_ptr<Pasteboard> pasteboard;
        std::shared_ptr<KeySink> keySink;
        std::shared_ptr<KeyboardLayout> keyboardLayout;
    };

    explicit AppDelegateRig(std::shared_ptr<HttpClient> httpClient = nullptr,
                            std::shared_ptr<AxBackend> axBackend = nullptr,
                            std::shared_ptr<NameTagger> nameTagger = nullptr,
                            std::optional<DesktopOutput> desktopOutput = std::nullopt);
    ~AppDelegateRig();

    void launch();
    void settle();
    // Delivers 16 kHz mono samples to the microphone "mic", as the sound server would.
    void feed(const std::vector<float>& samples);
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
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    RecordingStatusItem* statusItem = nullptr;
    RecordingShortcutRegistry* shortcuts = nullptr;
    std::unique_ptr<AppDelegate> delegate;
};
