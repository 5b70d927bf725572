/*
 * Builds an AppDelegate on test doubles and keeps hold of those doubles, so that a test can act on
 * one side and look at the other. The constructor only wires things up; `launch` starts the
 * application, and `settle` lets queued events run before results are checked.
 */
#include "support/AppDelegateRig.h"

#include "Audio/AudioManager.h"
#include "Platform/linux/network/QtWebSocketClient.h"
#include "support/RecordingHttpClient.h"
#include "support/RecordingSystemLog.h"
#include "support/TestEnvironment.h"

#include <QAction>

AppDelegateRig::AppDelegateRig(std::shared_ptr<HttpClient> httpClient, std::shared_ptr<AxBackend> axBackend,
                               std::shared_ptr<NameTagger> nameTagger,
                               std::optional<DesktopOutput> desktopOutput) {
    // Written before the delegate exists, and with the same identifier that `feed` delivers to;
    // the two must stay equal.
    AudioSettings::selectedDeviceID.write(QStringLiteral("mic"));
    PlatformServices services;
    services.systemLog = std::make_shared<RecordingSystemLog>();
    services.alertPresenter = alerts;
    services.crashReporter = reporter;
    auto item = std::make_unique<RecordingStatusItem>();
    // The plain pointer is taken before ownership moves on with the services; the rig does not own
    // the item.
    statusItem = item.get();
    services.statusItem = std::move(item);
    // With a desktop output the rig's own `pasteboard` is not wired in, so deliveries do not show
    // up there.
    if (desktopOutput) {
        services.pasteboard = std::move(desktopOutput->pasteboard);
        services.keySink = std::move(desktopOutput->keySink);
        services.keyboardLayout = std::move(desktopOutput->keyboardLayout);
    } else {
        services.pasteboard = pasteboard;
    }
    auto registry = std::make_unique<RecordingShortcutRegistry>(UserDefaults::standard());
    shortcuts = registry.get();
    services.shortcutRegistry = std::move(registry);
    services.httpClient = httpClient ? std::move(httpClient) : std::make_shared<RecordingHttpClient>();
    services.audioBackend = backend;
    services.workspace = workspace;
    services.soundPlayer = sounds;
    services.launchOnLogin = launchOnLogin;
    services.secretStore = secrets;
    services.webSocketClients = QtWebSocketClient::factory();
    services.axBackend = std::move(axBackend);
    services.nameTagger = std::move(nameTagger);
    delegate = std::make_unique<AppDelegate>(std::move(services));
    delegate->setWindows(&windows);
}

// The delegate holds a pointer to `windows` and shares the doubles, so it goes first, whatever
// order the members are declared in.
AppDelegateRig::~AppDelegateRig() {
    delegate.reset();
}

void AppDelegateRig::launch() {
    delegate->applicationDidFinishLaunching();
    settle();
}

void AppDelegateRig::settle() {
    // Handling one event can queue another, hence several rounds. The number is fixed: this does
    // not wait for any condition.
    for (int i = 0; i < 5; ++i) {
        TestEnvironment::processEvents();
    }
}

void AppDelegateRig::feed(const std::vector<float>& samples) {
    backend->deliverSamples(QStringLiteral("mic"), samples);
}

QStringList AppDelegateRig::menuTitles() const {
    QStringList titles;
    for (const QAction* action : delegate->menu().actions()) {
        // Separators keep their place, so positions in the list equal those in the menu.
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return titles;
}
