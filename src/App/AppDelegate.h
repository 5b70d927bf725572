#pragma once

// The root object of the process. It is handed the platform services, creates and owns every
// long-lived manager in a fixed order, and when launching has finished wires the shortcuts, the
// status item with its menu, launch at login, the first-run onboarding, the dictation state and
// the event observers. It turns the shortcuts, the menu, clicks on the status item, URLs and
// file requests into dictations, and opens the windows through the views' AppWindows.
//
// Threads: the delegate lives on the main thread. The dictation control (toggle, model loading,
// the start chain, file transcription) runs as tasks on the delegate's own pool and reaches
// main-thread state through the main queue; those operations return a future tests may wait on.
//
// A dictation starts recording as early as it can: the mode chosen by the frontmost application
// or website, the selected and copied text and the mode's local language model are looked up or
// loaded beside the running recording. A press, a push-to-talk release or a cancel that comes
// while a dictation is still starting is kept and carried out as soon as it records. A mode
// change while recording (menu, URL, the frontmost application's mode found after the start)
// keeps the recording going in the new mode; its audio is never lost.
//
// The operations are defined by job: AppDelegate.cpp (start-up and launch), AppDelegateDictation
// .cpp (dictation control, completion and file requests), AppDelegateStatusMenu.cpp (status item,
// icon, sounds and menu), AppDelegateWindows.cpp (windows and the mode switcher) and
// AppDelegateURLs.cpp (URL actions).

#include "App/ApplicationState.h"
#include "Core/NotificationCenter.h"
#include "Foundation/Result.h"
#include "Platform/MainQueue.h"
#include "Platform/PlatformServices.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class AppWindows;
class AudioManager;
class AxManager;
class ClipboardManager;
class CloudState;
class DictationCompletion;
class HistoryManager;
class KeyboardManager;
class KeyboardOutput;
class LlamaState;
class ModeManager;
class ModelManager;
class PushToTalkHold;
class Recorder;
class SettingsManager;
class TextDelivery;
class UpdaterManager;
class WhisperState;
struct Mode;
struct Model;

enum class AppDelegateError { loadModelFailed };
QString appDelegateErrorDescription(AppDelegateError error);

class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(PlatformServices services, QObject* parent = nullptr);
    // Waits for the running dictation tasks, serving the main queue meanwhile.
    ~AppDelegate() override;

    // Wiring, before applicationDidFinishLaunching.
    void setWindows(AppWindows* windows) { windows_ = windows; }

    void applicationDidFinishLaunching();

    // The managers, for the views.
    KeyboardManager& keyboardManager() { return *keyboardManager_; }
    AudioManager& audioManager() { return *audioManager_; }
    ModeManager& modeManager() { return *modeManager_; }
    Recorder& recorder() { return *recorder_; }
    SettingsManager& settingsManager() { return *settingsManager_; }
    ModelManager& modelManager() { return *modelManager_; }
    HistoryManager& historyManager() { return *historyManager_; }
    ClipboardManager& clipboardManager() { return *clipboardManager_; }
    AxManager& axManager() { return *axManager_; }
    LlamaState& llamaState() { return *llamaState_; }
    UpdaterManager* updaterManager() { return updaterManager_.get(); }
    ApplicationState& applicationState() { return applicationState_; }
    WhisperState* whisperState() { return whisperState_.get(); }
    ShortcutRegistry& shortcutRegistry() { return *services_.shortcutRegistry; }
    StatusItem& statusItem() { return *services_.statusItem; }
    // None on a desktop without login items.
    LaunchOnLogin* launchOnLogin() { return services_.launchOnLogin.get(); }
    QMenu& menu() { return menu_; }
    // The name of the status image last set ("Icon", "IconRecording", ...).
    const QString& statusIconName() const { return statusIconName_; }

    // Start-up and lifecycle.
    void startErrorReporting();
    static bool onboardingNeeded(bool completedOnboarding, bool accessibilityTrusted,
                                 bool hasLocalVoiceModel);
    // Tells the user once, at launch, that the settings file could not be read (and where it was
    // kept aside, or that changes are not kept).
    void tellUnreadableDefaults();
    void showOnboardingIfNeeded();
    // Any thread; applied on the main queue.
    void clearDisplayState();
    // The process stays in the status area when its last window closes.
    bool applicationShouldTerminateAfterLastWindowClosed() { return false; }
    // Quits the application (the menu's Quit, a logout); a recording still running is saved
    // first, all of it.
    void quit();

    // Dictation control.
    void toggleKeyDown();
    void toggleKeyUp();
    void cancelKeyDown();
    void changeModeKeyDown();
    std::shared_future<void> toggleRecording();
    // Off the main thread.
    bool loadVoiceModelIfNeeded();
    void loadLanguageModelIfNeeded();
    void resetContext();
    // The start chain: true when it records; a failure has shown its alert.
    bool startRecording();
    void clipboardChanged(const QString& text);
    void cancelRecording();
    void continueRecording();

    // Completion.
    void onRecordingComplete();
    void onRecordingError();

    // File transcription.
    void startTranscribeFromFile(const QVariant& object);
    std::shared_future<void> transcribeFromFile(const QString& path);
    void showOpenPanel(std::function<void(const QString&)> onSelect);

    // Status item, icon and menu.
    void whisperStateChange();
    void setStatusIcon(const QString& name);
    void playSound(const QString& name, const QString& extension);
    float currentSoundEffectVolume() const;
    void buildContextMenu();
    void addApplicationMenuItems();
    void statusBarButtonClick(bool contextClick);
    void selectMode(const Mode& mode);
    void modeActiveUpdate();

    // Windows.
    void openHistoryWindow();
    void historyWindowClosed();
    void windowWillClose(const QString& windowName);
    void openSettingsWindow();
    void showModelDownloadWindow(const Model& model);
    bool isAccessibilityTrusted() const;
    void showRecordingView(bool showChangeMode);
    void hideRecordingView();
    void showModeChange(bool shown);
    void modeChangeShowChange(const QVariant& object);
    void showOnboardingWindow();
    // Whether a dictation is under way (recording, or its result still being made).
    bool isDictationRunning() const;
    // Moves the application folder (see relocateAppFolder); the reason when it did not move.
    Result<void, QString> moveAppFolder(const QString& toPath);

    // URL actions: each text as the URL was written ("parlavinetto://record", "file:///a.wav").
    void openURLs(const QStringList& urls);
    // The application was started again with nothing to hand over: it shows itself.
    void applicationShouldHandleReopen();

    static constexpr int idleIconDelayMs = 5000;

private:
    // What a press or a cancel that came while the dictation was starting asks for.
    enum class AfterStart { nothing, stop, cancel };

    std::shared_future<void> runTask(std::function<void()> task);
    void onMain(std::function<void()> work);
    void installKeyHandlers();
    // Logs and tells the user that the file (a path or a link) is not transcribed, and why.
    static void refuseAudioFile(const QString& file, const QString& reason);
    // The recordings an earlier run left unfinished (see InterruptedRecordings), in the background.
    void completeInterruptedRecordings();
    void runToggle();
    void startDictation();
    bool beginRecording();
    void stopDictation();
    // True (and `action` kept for later) while a dictation is starting.
    bool deferUntilStarted(AfterStart action);
    AfterStart endStart();
    bool prepareVoiceModel(bool whileRecording);
    void captureStartContext(const Mode& mode);
    void continueRecordingInActiveMode();
    void waitForLanguageModel();
    // Esc and Return go back to the focused application once no dictation needs them.
    void releaseDictationKeys();
    // The keys the recording window shows work while it shows them: Esc while the window is
    // shown (it closes the window, or cancels), Ctrl+, while its ready hint offers the settings.
    // Without the window Esc is held only while a dictation needs it.
    void updateRecordingWindowKeys();

    PlatformServices services_;
    AppWindows* windows_ = nullptr;

    ApplicationState applicationState_;
    QMenu menu_;
    QString statusIconName_;
    std::map<QString, QIcon> statusIcons_;

    // Created in this order by the constructor.
    std::unique_ptr<UpdaterManager> updaterManager_;
    std::unique_ptr<KeyboardManager> keyboardManager_;
    std::unique_ptr<AudioManager> audioManager_;
    std::unique_ptr<SettingsManager> settingsManager_;
    std::unique_ptr<ModelManager> modelManager_;
    std::unique_ptr<AxManager> axManager_;
    std::unique_ptr<ClipboardManager> clipboardManager_;
    std::unique_ptr<ModeManager> modeManager_;
    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<HistoryManager> historyManager_;
    std::unique_ptr<CloudState> cloudState_;
    std::unique_ptr<LlamaState> llamaState_;
    std::unique_ptr<KeyboardOutput> keyboardOutput_;
    std::unique_ptr<TextDelivery> textDelivery_;
    std::unique_ptr<PushToTalkHold> toggleHold_;
    // Created at the end of launching.
    std::unique_ptr<WhisperState> whisperState_;
    std::unique_ptr<DictationCompletion> completion_;

    std::vector<Observation> observations_;

    std::mutex startMutex_;
    bool starting_ = false;
    AfterStart afterStart_ = AfterStart::nothing;
    // The mode the recording runs in; held while the recording moves to another mode.
    std::mutex modeSwitchMutex_;
    QString recordingModeKey_;
    std::mutex languageModelMutex_;
    std::shared_future<void> languageModelLoad_;

    QThreadPool tasks_;
};
