// The status item: the image and sound of each dictation state, the status menu with its mode
// submenu, the two click modes, and choosing a mode.

#include "App/AppDelegate.h"
#include "App/BundleInfo.h"
#include "App/KeyboardManager.h"
#include "App/UpdaterManager.h"
#include "App/WhisperState.h"
#include "Core/AppSwitches.h"
#include "Foundation/Logging.h"
#include "Models/Language.h"
#include "Modes/ModeManager.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QTimer>

void AppDelegate::whisperStateChange() {
    if (!whisperState_) {
        return;
    }
    switch (whisperState_->currentState()) {
    case RecordingState::initializing:
        setStatusIcon(QStringLiteral("IconLoading"));
        break;
    case RecordingState::ready:
        setStatusIcon(QStringLiteral("Icon"));
        break;
    case RecordingState::recording:
        playSound(QStringLiteral("recording"), QStringLiteral("wav"));
        setStatusIcon(QStringLiteral("IconRecording"));
        break;
    case RecordingState::processing:
    case RecordingState::printing:
        setStatusIcon(QStringLiteral("IconWorking"));
        break;
    case RecordingState::complete:
        playSound(QStringLiteral("recording-complete"), QStringLiteral("wav"));
        setStatusIcon(QStringLiteral("IconComplete"));
        if (!AppSwitches::recordingViewEnabled.read()) {
            QTimer::singleShot(idleIconDelayMs, this, [this] {
                if (whisperState_ && whisperState_->currentState() == RecordingState::complete) {
                    setStatusIcon(QStringLiteral("Icon"));
                }
            });
        }
        break;
    }
    updateRecordingWindowKeys();
}

void AppDelegate::setStatusIcon(const QString& name) {
    const QString path = QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
    // A name that matches no image leaves the item without one.
    const QString shown = QFile::exists(path) ? name : QString();
    if (shown != statusIconName_) {
        Logging::debug({"Status image", shown});
    }
    statusIconName_ = shown;
    if (statusIconName_.isEmpty()) {
        services_.statusItem->setIcon(QIcon());
        return;
    }
    // One icon per image for the life of the process: the pixmaps drawn from it stay in the
    // pixmap cache once, not once more at every change of the state.
    auto icon = statusIcons_.find(path);
    if (icon == statusIcons_.end()) {
        icon = statusIcons_.emplace(path, QIcon(path)).first;
    }
    services_.statusItem->setIcon(icon->second);
}

void AppDelegate::playSound(const QString& name, const QString& extension) {
    const auto enabled = UserDefaults::standard().value(QStringLiteral("enableSoundEffects"));
    if (!enabled || !enabled->is_boolean() || !enabled->get<bool>()) {
        return;
    }
    const float volume = currentSoundEffectVolume();
    QFile file(QStringLiteral(":/sounds/") + name + u'.' + extension);
    if (!file.open(QIODevice::ReadOnly)) {
        logError(QStringLiteral("Unable to find sound file with name '") + name +
                 QStringLiteral("' and extension '") + extension + QStringLiteral("'."));
        return;
    }
    if (services_.soundPlayer) {
        services_.soundPlayer->play(file.readAll(), volume);
    }
}

float AppDelegate::currentSoundEffectVolume() const {
    const auto stored = UserDefaults::standard().value(QStringLiteral("soundEffectVolume"));
    if (!stored || !stored->is_number()) {
        return 1.0f;
    }
    return stored->get<float>();
}

void AppDelegate::buildContextMenu() {
    setStatusIcon(QStringLiteral("Icon"));
    // clear() deletes the menu's own items but not the mode submenu, which owns its item; the
    // submenu goes later, as this may run from one of its own items.
    for (QMenu* submenu : menu_.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        submenu->deleteLater();
    }
    menu_.clear();

    QAction* toggle = menu_.addAction(QStringLiteral("Start/Stop Recording"));
    // The menu's key equivalent of the stored shortcut is always empty.
    connect(toggle, &QAction::triggered, this, [this] {
        Logging::debug({"Toggle recording from menu"});
        toggleRecording();
    });
    QAction* transcribe = menu_.addAction(QStringLiteral("Transcribe File..."));
    connect(transcribe, &QAction::triggered, this, [this] { startTranscribeFromFile(QVariant()); });
    QAction* history = menu_.addAction(QStringLiteral("History..."));
    connect(history, &QAction::triggered, this, [this] { openHistoryWindow(); });
    QAction* settings = menu_.addAction(QStringLiteral("Settings..."));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, [this] { openSettingsWindow(); });
    menu_.addSeparator();

    const Mode active = modeManager_->activeMode();
    const std::vector<Mode> modes = modeManager_->modes();
    if (modes.size() >= 2) {
        QMenu* submenu = menu_.addMenu(QStringLiteral("Select Mode"));
        for (const Mode& mode : modes) {
            QAction* item = submenu->addAction(mode.name);
            item->setCheckable(true);
            item->setChecked(mode.key == active.key);
            connect(item, &QAction::triggered, this, [this, mode] { selectMode(mode); });
        }
        QAction* modeLine = menu_.addAction(active.name + QStringLiteral(" (") +
                                            Language::getLanguage(active.language).name + u')');
        modeLine->setEnabled(false);
    }
    QAction* voiceModel = menu_.addAction(modeManager_->getVoiceModel().displayName());
    voiceModel->setEnabled(false);
    menu_.addSeparator();

    QAction* version =
        menu_.addAction(QStringLiteral("Version ") + BundleInfo::main().releaseVersionNumber());
    version->setEnabled(false);
    if (updaterManager_) {
        menu_.addAction(updaterManager_->checkForUpdatesMenuItem());
    }
    QAction* quit = menu_.addAction(QStringLiteral("Quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &AppDelegate::quit, Qt::QueuedConnection);

    if (!AppSwitches::menubarClickStartsRecording.read()) {
        services_.statusItem->setMenu(&menu_);
    } else {
        // The item now signals its clicks (connected at construction).
        services_.statusItem->setMenu(nullptr);
    }
}

void AppDelegate::addApplicationMenuItems() {
    // This desktop gives an application no main menu bar, so there is no "parlavinetto" menu to
    // add the dictation items to.
}

void AppDelegate::statusBarButtonClick(bool contextClick) {
    if (!contextClick) {
        Logging::debug({"Toggle recording menubar click"});
        toggleRecording();
        return;
    }
    services_.statusItem->setMenu(&menu_);
    services_.statusItem->popUpMenu(&menu_);
    services_.statusItem->setMenu(nullptr);
}

void AppDelegate::selectMode(const Mode& mode) {
    modeManager_->setActiveMode(mode.key, true);
    buildContextMenu();
}

void AppDelegate::modeActiveUpdate() {
    buildContextMenu();
    if (whisperState_ && whisperState_->currentState() == RecordingState::recording) {
        runTask([this] { continueRecordingInActiveMode(); });
    }
}
