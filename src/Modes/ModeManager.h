#pragma once

// The user's modes: one JSON file per mode in the "modes" folder of the application folder, named
// by the mode's key when the manager writes it. A mode read from a file remembers that file, which
// is the one its saves and its delete reach, whatever the file is named. The manager lists, reads, writes and
// deletes them, makes unique keys, repairs the speech model of stored modes at launch, keeps the active
// mode's key in the user defaults (with the mode itself cached), builds the Parla mode (never written: its
// settings are user defaults), switches modes by application or website, and assembles prompts.
//
// Changes are announced on the event bus: `modeStateUpdated` after a mode file was written or
// deleted and after the folder was read again by reloadModes, `modeActiveUpdate` (object true) when the
// active mode was switched with notification. Events are posted after the manager's lock is released, so
// observers may call back in.
//
// Threads: meant for the main thread. The caches are guarded by a lock so that prompt assembly,
// which runs off the main thread, may read the active mode at the same time.
//
// Files: written atomically; a key is a single file name and never leaves the modes folder; a
// file that does not hold a JSON object is kept aside as "<name>.bak" and left out, so it can
// never stand in for (and overwrite) another mode. A file that exists but cannot be read is left
// where it is and out of the list; its key stays taken (no mode is made under it, and the active
// key stays on it). Both are told to the user in an alert, once per file. Failures are logged;
// saves and deletes also return them.
//
// The operations are defined in ModeManager.cpp (files, list and active mode),
// ModeManagerActivation.cpp (activation, models, templates) and ModeManagerPrompts.cpp.

#include "Foundation/Result.h"
#include "Models/Model.h"
#include "Modes/Mode.h"
#include "Modes/PromptText.h"

#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class AxManager;
class ClipboardManager;
class ModelManager;
class WindowNamesCapture;

class ModeManager {
public:
    // The managers are not owned; they outlive the mode manager. Reads nothing from disk.
    ModeManager(ModelManager& modelManager, AxManager& axManager, ClipboardManager* clipboardManager);
    virtual ~ModeManager();

    ModeManager(const ModeManager&) = delete;
    ModeManager& operator=(const ModeManager&) = delete;

    const QString& parlaModeKey() const { return parlaModeKey_; }
    // One mode per built-in template: messages, email, note, meeting, document, custom.
    const std::vector<Mode>& templateModes() const { return templateModes_; }

    virtual bool isParlaModeActive();
    virtual Mode makeParlaMode() const;
    virtual void reloadModes();

    // Prompt assembly. Run off the main thread: it waits for the names seen on the screen, which
    // come from the dictation's capture of the front window.
    virtual PromptText buildContextPrompt(const QString& prompt, const QString& message,
                                          const QString& clipboardText, const QString& selectedText,
                                          WindowNamesCapture& windowNames);
    virtual PromptText buildPrompt(const Mode& mode, const PromptText& prompt,
                                   const std::vector<PromptExample>& examples, const QString& input);
    virtual PromptText formatExample(const PromptExample& example, const QString& exampleTemplate);
    static QString extractResponseContent(const QString& text);

    virtual Mode activeMode();
    virtual std::optional<Model> activeVoiceModel();
    virtual std::optional<Model> activeLanguageModel();
    // The sorted list of modes, read from the folder on first use after every change.
    virtual std::vector<Mode> modes();
    virtual Model getVoiceModel();
    virtual std::optional<Mode> findModeForApp(const QString& application);
    virtual std::optional<Mode> findModeForURL(const QString& url);
    virtual Model recommendedVoiceModel();
    // The mode the frontmost application (by its address first) turns on, when that is not the
    // active mode; none otherwise. It changes nothing: a dictation's start switches to it as a
    // choice in the tray menu does. Any thread (it reads the desktop's accessibility).
    virtual std::optional<Mode> modeForFrontmostApplication();

    virtual void setActiveMode(const QString& key, bool notify = true);
    virtual void createDefaultMode();
    virtual void validateModes();
    // For an application folder that took the place of the old one: a folder without modes of
    // its own (the Parla mode is no file) gets the default mode, the stored modes are validated,
    // and the active mode stays the one the user chose wherever the new folder lists it.
    virtual void reloadModesOfNewFolder();
    virtual Mode createMode(const QString& name);
    virtual Mode createMode(const Mode& from);
    virtual QString makeModeKey(const QString& name);
    // Writes the mode to the file it was read from, or to its key's file when it was not read.
    virtual Result<void, QString> saveMode(const Mode& mode);
    // Deletes the file the mode was read from (the key's file for a mode not read from one).
    virtual Result<void, QString> deleteMode(const Mode& mode);
    virtual std::optional<Mode> loadMode(const QString& key);
    virtual std::vector<Mode> loadModes();
    virtual std::optional<QString> modeFileURL(const QString& key);

protected:
    ModelManager& modelManager() { return modelManager_; }
    AxManager& axManager() { return axManager_; }

private:
    struct ModeFolder {
        std::vector<Mode> modes;
        // The keys (file names) of the mode files that exist but cannot be read.
        QStringList unreadableKeys;
    };

    void loadTemplateModes();
    ModeFolder readModeFolder();
    // A file that cannot be read adds its key to `unreadableKeys` and is told to the user once.
    std::optional<Mode> readStoredMode(const QString& path, QStringList* unreadableKeys = nullptr);
    void tellUnreadableOnce(const QString& path, const QString& reason);
    // The file to save the mode to or delete; none when its key or stored file name cannot name
    // a file directly in the modes folder.
    std::optional<QString> storedFilePath(const Mode& mode);
    QString firstDownloadedVoiceModelID();

    ModelManager& modelManager_;
    AxManager& axManager_;
    ClipboardManager* clipboardManager_;
    const QString parlaModeKey_;
    std::vector<Mode> templateModes_;

    std::mutex mutex_;
    std::optional<Mode> cachedActiveMode_;
    std::optional<std::vector<Mode>> cachedModes_;
    std::set<QString> toldUnreadableFiles_;
};
