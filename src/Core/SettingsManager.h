#pragma once

// Owns settings.json (the vocabulary and the text replacements, in the "settings" folder of the
// application folder) and publishes its current value as `activeSettings`.
//
// Created once at start-up holding the default value; `loadSettings` fills it when launching has
// finished and the settings pages change it through `saveSettings`. Loading, saving and
// assigning happen on the main thread, where `activeSettingsChanged` is emitted; the
// transcription tasks read `activeSettings()` from any thread and get the value current at that
// moment.
//
// The file is always replaced atomically. A file that is not a JSON object (or is nested too
// deeply) is kept aside under a time-stamped ".bak" name (and logged) rather than overwritten, and
// its lists load as empty. A file that exists but cannot be read is never written over: saves
// fail until a later load reads it. A save that could not be written keeps the new value in
// memory, so nothing the user typed is lost, but returns the failure and does not announce
// `settingsUpdated`. A file kept aside, and a file that cannot be read, are told to the user in an
// alert (the latter once, however often it is loaded).

#include "Core/Settings.h"
#include "Foundation/Result.h"

#include <QObject>
#include <mutex>
#include <optional>

enum class SettingsReadFailure { unreadable, notJSON };

struct SettingsReadError {
    SettingsReadFailure kind;
    QString description;
};

class SettingsManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        Settings activeSettings READ activeSettings WRITE setActiveSettings NOTIFY activeSettingsChanged)
public:
    explicit SettingsManager(QObject* parent = nullptr);

    Settings activeSettings() const;
    // Assigns and notifies observers, also when the value is unchanged.
    void setActiveSettings(Settings settings);

    // Fills `activeSettings` from the file, writing the default file when there is none. Without
    // an application folder nothing changes.
    virtual void loadSettings();
    // Writes the value, then publishes it and posts `settingsUpdated`. Without an application
    // folder it logs "Could not find settings file URL" and changes nothing; a failed write logs
    // "Could not save settings to file" and publishes the value without posting the event.
    virtual Result<void, QString> saveSettings(const Settings& settings);
    // settings.json in the application's "settings" folder (created when missing); none when the
    // application folder cannot be had.
    virtual std::optional<QString> settingsFileURL() const;

    // Reads and parses the file leniently (see Settings::fromJson); fails when the file cannot be
    // read or is not a JSON object (nested too deeply counts as not JSON).
    static Result<Settings, SettingsReadError> parseSettingsFile(const QString& path);

Q_SIGNALS:
    void activeSettingsChanged(const Settings& settings);

private:
    void setUnreadableFile(std::optional<QString> path);
    bool isUnreadableFile(const QString& path) const;

    mutable std::mutex mutex_;
    Settings activeSettings_;
    // The settings file that existed but could not be read at the last load.
    std::optional<QString> unreadableFile_;
    // The unreadable file the user was told about (main thread): a later load tells it again only
    // for another file.
    QString toldUnreadableFile_;
};
