/*
 * Brings the process up and takes it down: it builds the managers over the platform services,
 * wires them together at launch, and holds the thread helpers the dictation code relies on. The
 * constructor creates what needs no running interface. applicationDidFinishLaunching then claims
 * the shortcuts, shows the status item and creates whisperState_ and completion_, whose presence
 * lets dictation begin. Work leaves the main thread through runTask and comes back through onMain
 * or the main queue. quit ends a dictation and asks the event loop to stop, and the destructor
 * drains the pool before anything the tasks use goes away.
 */
#include "App/AppDelegate.h"

#include "App/DictationCompletion.h"
#include "App/KeyboardManager.h"
#include "App/KeyboardOutput.h"
#include "App/PushToTalkHold.h"
#include "App/TextDelivery.h"
#include "App/UpdaterManager.h"
#include "App/WhisperState.h"
#include "Audio/AudioManager.h"
#include "Audio/Recorder.h"
#include "Context/AxManager.h"
#include "Context/ClipboardManager.h"
#include "Context/ClipboardText.h"
#include "Context/ContextServices.h"
#include "Core/Alerts.h"
#include "Core/AppEvents.h"
#include "Core/AppFolders.h"
#include "Core/AppSwitches.h"
#include "Core/ErrorReportingStart.h"
#include "Core/SettingsManager.h"
#include "Core/TimeUtilities.h"
#include "Core/UnreadableFileAlert.h"
#include "Foundation/ErrorReporting.h"
#include "Foundation/Logging.h"
#include "History/HistoryManager.h"
#include "History/InterruptedRecordings.h"
#include "Models/ModelManager.h"
#include "Modes/CloudState.h"
#include "Modes/LlamaState.h"
#include "Modes/ModeManager.h"
#include "Modes/ParlavinettoServiceKey.h"
#include "Platform/DetachedShortcutRegistry.h"
#include "Speech/CloudSpeechWiring.h"
#include "Speech/ax/AxHubModelDownloader.h"
#include "Speech/ax/WhisperAxEngine.h"
#include "Speech/ax/WhisperAxStreamTranscriber.h"

#include <QCoreApplication>
#include <QThread>
#include <QUrl>

QString appDelegateErrorDescription(AppDelegateError error) {
    switch (error) {
    case AppDelegateError::loadModelFailed:
        return QStringLiteral("The language model of the active mode could not be found.");
    }
    // Reached only by a value outside the enumerators. With no default label, a compiler can warn
    // when a new enumerator has no text.
    return {};
}

AppDelegate::AppDelegate(PlatformServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    // The icons and sounds are compiled into the core library; a static library needs to be told.
    Q_INIT_RESOURCE(resources);
    // These process-wide hooks are set before any manager exists, so that code running in a
    // manager's constructor already finds them.
    Logging::shared().setSystemLog(services_.systemLog);
    setAlertPresenter(services_.alertPresenter);
    setCrashReporter(services_.crashReporter);
    setPasteboard(services_.pasteboard);
    // Code further down, and the shortcutRegistry() accessor, dereference the registry without a
    // check, so it has to be filled in before KeyboardManager is built.
    if (!services_.shortcutRegistry) {
        services_.shortcutRegistry = std::make_unique<DetachedShortcutRegistry>(UserDefaults::standard());
    }
    // Enough threads that a press is never queued behind a model that is loading.
    tasks_.setMaxThreadCount(8);

    // The switches are declared where they are defined (AppSwitches); missing keys read as their
    // defaults. The status item starts with the idle image.
    setContextServices(
        {services_.workspace, services_.axBackend, services_.windowList, services_.browserUrlSource});
    setNameTagger(services_.nameTagger);
    setStatusIcon(QStringLiteral("Icon"));
    connect(services_.statusItem.get(), &StatusItem::clicked, this, [this] { statusBarButtonClick(false); });
    connect(services_.statusItem.get(), &StatusItem::contextClicked, this,
            [this] { statusBarButtonClick(true); });

    // The order matters from here on: modeManager_ takes references to the model and accessibility
    // managers, cloudState_ to modeManager_, textDelivery_ to keyboardOutput_. The members are
    // declared in the same order, so C++ destroys them in reverse and each user goes before what
    // it refers to.
    updaterManager_ = UpdaterManager::create(services_.httpClient, QStringLiteral(PARLAVINETTO_VERSION));
    keyboardManager_ = std::make_unique<KeyboardManager>(*services_.shortcutRegistry);
    audioManager_ = std::make_unique<AudioManager>(services_.audioBackend);
    settingsManager_ = std::make_unique<SettingsManager>();
    modelManager_ = std::make_unique<ModelManager>(services_.httpClient, services_.secretStore);
    modelManager_->setAxModelDownloader(std::make_shared<AxHubModelDownloader>(services_.httpClient));
    axManager_ = std::make_unique<AxManager>();
    clipboardManager_ = std::make_unique<ClipboardManager>(services_.keyMonitor.get());
    modeManager_ = std::make_unique<ModeManager>(*modelManager_, *axManager_, clipboardManager_.get());
    // The mode is looked up when the recorder asks, not now, so a mode change made after start-up
    // is respected.
    recorder_ = std::make_unique<Recorder>([this] { return modeManager_->activeMode().useSystemAudio; },
                                           *audioManager_, services_.audioBackend);
    historyManager_ = std::make_unique<HistoryManager>();
    cloudState_ = std::make_unique<CloudState>(*modeManager_, *services_.httpClient,
                                               ParlavinettoServiceKey::headerSource(services_.secretStore));
    llamaState_ = std::make_unique<LlamaState>();
    keyboardOutput_ = std::make_unique<KeyboardOutput>(services_.keySink, services_.keyboardLayout);
    textDelivery_ = std::make_unique<TextDelivery>(*keyboardOutput_);

    modelManager_->downloadModel(Model::vadV1());
}

AppDelegate::~AppDelegate() {
    // Tasks may be blocked in callOnMainThread, waiting for this very thread. Waiting in slices of
    // 10 ms and serving events between them lets those calls finish; one long wait would deadlock.
    while (!tasks_.waitForDone(10)) {
        QCoreApplication::processEvents();
    }
    // The handlers capture this and use the managers, so they go first. completion_ holds a
    // reference to *whisperState_ and therefore goes before it; onRecordingComplete finds
    // completion_ null from then on and does nothing.
    observations_.clear();
    completion_.reset();
    whisperState_.reset();
    // Takes back hooks the constructor installed. services_ is destroyed only after this body has
    // ended.
    setPasteboard(nullptr);
    setContextServices({});
    setNameTagger(nullptr);
    setCrashReporter(nullptr);
    setAlertPresenter(nullptr);
}

void AppDelegate::applicationDidFinishLaunching() {
    // There is no Dock on this desktop: `showApplicationInDock` changes nothing here.
    keyboardManager_->setupDefaultShortcuts();
    // The handlers are in place before whisperState_ exists. Until it does, toggleRecording
    // returns a finished future and cancelRecording returns at once.
    installKeyHandlers();
    // Registering a handler is separate from holding its key. These keys are released until
    // something needs them; startRecording and changeModeKeyDown, for instance, enable the cancel
    // key again.
    keyboardManager_->disableCancelRecordingShortcut();
    keyboardManager_->disableNavigationShortcuts();
    keyboardManager_->disableOpenSettingsShortcut();
    startErrorReporting();
    modeManager_->validateModes();
    settingsManager_->loadSettings();
    clipboardManager_->startObserving([this](const QString& text) { clipboardChanged(text); });
    axManager_->start();
    // Called directly because the observers that rebuild the menu on mode and menu bar changes are
    // registered only further down.
    buildContextMenu();
    addApplicationMenuItems();
    services_.statusItem->show();
    if (!services_.statusItem->isStatusAreaAvailable()) {
        logInfo(QStringLiteral("No status area is running; the status item appears when one starts"));
    }
    // This only ever turns the login item on: a switch that is on with a missing item restores it,
    // while a switch that is off leaves an existing item alone. The service is null on a desktop
    // without login items.
    if (services_.launchOnLogin && AppSwitches::launchOnLogin.read() &&
        !services_.launchOnLogin->isEnabled()) {
        services_.launchOnLogin->setEnabled(true);
    }
    AppSwitches::hasLaunchedBefore.write(true);
    tellUnreadableDefaults();
    showOnboardingIfNeeded();

    whisperState_ =
        std::make_unique<WhisperState>([this] { onRecordingComplete(); }, *recorder_, *modeManager_,
                                       *modelManager_, *settingsManager_, *axManager_);
    whisperState_->setTextDelivery(textDelivery_.get());
    whisperState_->setCloudSpeechClients(makeCloudSpeechClients(services_.httpClient, services_.secretStore));
    whisperState_->setWebSocketClientFactory(services_.webSocketClients);
    whisperState_->setAxEngineFactory(WhisperAxEngine::factory());
    whisperState_->setStreamTranscriberFactory(WhisperAxStreamTranscriber::factory(*recorder_));
    completion_ = std::make_unique<DictationCompletion>(DictationCompletion::Services{
        *whisperState_, *modeManager_, *modelManager_, *cloudState_, *llamaState_,
        [this] {
            // Read when the completion asks. startRecording empties both texts, and
            // captureStartContext and clipboardChanged fill them later, so values copied here at
            // launch would be useless.
            return DictationCompletion::CapturedContext{applicationState_.activeClipboardContent(),
                                                        applicationState_.activeSelectionContent()};
        },
        [this] { hideRecordingView(); }, [this](const QString& name) { setStatusIcon(name); },
        [this] { waitForLanguageModel(); }});

    // Keeps each observation in observations_, so that the destructor can end them all together.
    const auto observe = [this](const EventName& name, EventHandler handler) {
        observations_.push_back(observeNotificationScoped(name, std::move(handler)));
    };
    observe(AppEvent::modeStateUpdated, [this](const QVariant&) { buildContextMenu(); });
    observe(AppEvent::menubarConfigurationChange, [this](const QVariant&) { buildContextMenu(); });
    observe(AppEvent::whisperStateChange, [this](const QVariant&) { whisperStateChange(); });
    observe(AppEvent::startTranscribeFromFile,
            [this](const QVariant& object) { startTranscribeFromFile(object); });
    observe(AppEvent::modeActiveUpdate, [this](const QVariant&) { modeActiveUpdate(); });
    observe(AppEvent::modeChangeShow, [this](const QVariant& object) { modeChangeShowChange(object); });
    observe(AppEvent::cancelRecording, [this](const QVariant&) { cancelRecording(); });
    observe(AppEvent::continueRecording, [this](const QVariant&) { continueRecording(); });
    completeInterruptedRecordings();
    Logging::debug({"Launch finished"});
}

void AppDelegate::completeInterruptedRecordings() {
    // Only the folders of earlier runs: a recording of this run may start meanwhile.
    const qint64 launchedAt = currentTimeMillis() / 1000;
    // The launch time is in whole seconds, rounded down (5999 ms gives 5), and is copied into the
    // task, so waiting for a free thread does not shift the limit.
    runTask([launchedAt] {
        const auto folder = appSubfolderURL(QStringLiteral("recordings"));
        if (!folder) {
            return;
        }
        for (const QString& completed : InterruptedRecordings::complete(folder.value(), launchedAt)) {
            postNotification(AppEvent::recordingSaved, QVariant(QUrl::fromLocalFile(completed)));
        }
    });
}

void AppDelegate::installKeyHandlers() {
    ShortcutRegistry& registry = *services_.shortcutRegistry;
    // Press and release both end in toggleRecording: the press starts from ready, and a release
    // the hold passes on finds the recording running and stops it. The hold is kept as a member
    // because toggleKeyDown asks it for the time of the press.
    toggleHold_ = std::make_unique<PushToTalkHold>([this] { toggleKeyDown(); }, [this] { toggleKeyUp(); });
    toggleHold_->install(registry, ShortcutName::toggleRecording);
    registry.onKeyDown(ShortcutName::cancelRecording, [this] { cancelKeyDown(); });
    registry.onKeyDown(ShortcutName::changeMode, [this] { changeModeKeyDown(); });
    registry.onKeyDown(ShortcutName::navigateUp, [] { postNotification(AppEvent::navigateUp); });
    registry.onKeyDown(ShortcutName::navigateDown, [] { postNotification(AppEvent::navigateDown); });
    registry.onKeyDown(ShortcutName::actionSubmit, [] { postNotification(AppEvent::actionSubmit); });
    // Offered by the recording window's hint: the user leaves the window for the settings.
    registry.onKeyDown(ShortcutName::openSettings, [this] {
        hideRecordingView();
        openSettingsWindow();
    });
}

// The leading :: selects the free function; the plain name would find this member, which takes no
// argument.
void AppDelegate::startErrorReporting() {
    ::startErrorReporting(UserDefaults::standard());
}

// Either a completed onboarding or a working setup is enough to skip it. Access granted but no
// local voice model (false, true, false) gives true; with the model as well it gives false.
bool AppDelegate::onboardingNeeded(bool completedOnboarding, bool accessibilityTrusted,
                                   bool hasLocalVoiceModel) {
    return !completedOnboarding && !(accessibilityTrusted && hasLocalVoiceModel);
}

void AppDelegate::tellUnreadableDefaults() {
    const UserDefaults& defaults = UserDefaults::standard();
    const auto problem = defaults.readProblem();
    if (!problem) {
        return;
    }
    const UnreadableFile file{defaults.filePath(), problem->reason, problem->keptAs};
    // An empty keptAs means the file was not put aside, so changes cannot be stored. Otherwise the
    // old file is kept under that name and the defaults take its place.
    if (problem->keptAs.isEmpty()) {
        alertUnreadableFile(QStringLiteral("The settings cannot be read"), file,
                            QStringLiteral("parlavinetto runs with the default settings, and changes to the "
                                           "settings are not kept until the file can be read."));
    } else {
        alertUnreadableFile(QStringLiteral("The settings could not be read"), file,
                            QStringLiteral("parlavinetto starts with the default settings."));
    }
}

void AppDelegate::showOnboardingIfNeeded() {
    if (AppSwitches::completedOnboarding.read()) {
        return;
    }
    // A settings file that cannot be read is a settings file all the same: this is not the first
    // start, and the onboarding could not store that it was completed.
    if (const auto problem = UserDefaults::standard().readProblem(); problem && problem->keptAs.isEmpty()) {
        logInfo(QStringLiteral("The onboarding is not shown: the settings cannot be read"));
        return;
    }
    const bool trusted = isAccessibilityTrusted();
    const bool hasModel = !modelManager_->getVoiceModelsInAppFolder().empty();
    // The first check has already returned for a completed onboarding, hence the fixed false. A
    // settings file that was put aside also gets this far, since new settings can be stored.
    if (onboardingNeeded(false, trusted, hasModel)) {
        showOnboardingWindow();
    }
}

// Queued even when called on the main thread, so a caller that reads the display state right
// afterwards still sees the old one.
void AppDelegate::clearDisplayState() {
    MainQueue::async(this, [this] { applicationState_.setDisplayState(std::nullopt); });
}

// The promise is shared because the pool takes a copyable function and a promise can only be
// moved. Dropping the returned future does not block, unlike one from std::async, so callers may
// ignore it. The task must not throw, as the future becomes ready only after it returns.
std::shared_future<void> AppDelegate::runTask(std::function<void()> task) {
    auto promise = std::make_shared<std::promise<void>>();
    std::shared_future<void> future = promise->get_future().share();
    // A task may start another and wait for it, as startDictation does with the frontmost lookup;
    // it then occupies one thread while needing a second.
    tasks_.start([task = std::move(task), promise] {
        task();
        promise->set_value();
    });
    return future;
}

void AppDelegate::quit() {
    // Nothing that ends from here on is delivered, and nobody would see an alert any more.
    if (completion_) {
        completion_->cancelDictation();
    }
    setAlertPresenter(nullptr);
    // Null when quitting comes before launch has created it. The save has to finish before the
    // event loop is told to end.
    if (whisperState_) {
        whisperState_->saveRecordingBeforeQuit();
    }
    // A service that has not answered is not waited for; the recording is on disk already.
    if (services_.httpClient) {
        services_.httpClient->shutDown();
    }
    // Only asks the event loop to exit; control returns here, and the teardown is left to the
    // destructor.
    QCoreApplication::quit();
}

// On the main thread the work is done before this returns; from a pool thread it is merely queued
// and the caller carries on. Code that needs the result, or needs it finished, uses
// callOnMainThread instead.
void AppDelegate::onMain(std::function<void()> work) {
    if (MainQueue::isMainThread()) {
        work();
    } else {
        MainQueue::async(this, std::move(work));
    }
}
