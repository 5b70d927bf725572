/*
 * Loads and saves the settings file and publishes the current value. Loading sorts the outcome
 * into four cases: no file, a parsed file, one that cannot be read and one with unusable contents.
 * The path of an unreadable file is remembered, and saving consults it before writing. Both routes
 * publish through one setter, and the mutex guards the value and the remembered path.
 */
#include "Core/SettingsManager.h"

#include "Core/AppEvents.h"
#include "Core/AppFolders.h"
#include "Core/FileOperations.h"
#include "Core/UnreadableFileAlert.h"
#include "Foundation/AtomicFile.h"
#include "Foundation/JsonFile.h"
#include "Foundation/Logging.h"

namespace {

const QString& unreadableTitle() {
    static const QString title = QStringLiteral("The vocabulary and replacements cannot be read");
    return title;
}

} // namespace

SettingsManager::SettingsManager(QObject* parent) : QObject(parent) {}

Settings SettingsManager::activeSettings() const {
    std::lock_guard lock(mutex_);
    return activeSettings_;
}

void SettingsManager::setActiveSettings(Settings settings) {
    {
        // The lock ends with this block, before the signal: a directly connected slot may call
        // `activeSettings()`, which takes the same non-recursive mutex.
        std::lock_guard lock(mutex_);
        activeSettings_ = settings;
    }
    Q_EMIT activeSettingsChanged(settings);
}

std::optional<QString> SettingsManager::settingsFileURL() const {
    const auto folder = appSubfolderURL(QStringLiteral("settings"));
    if (!folder.ok()) {
        return std::nullopt;
    }
    return folder.value() + QStringLiteral("/settings.json");
}

void SettingsManager::loadSettings() {
    const std::optional<QString> path = settingsFileURL();
    if (!path) {
        return;
    }
    // Forgets the result of the previous load, so a file that has become readable or has gone can
    // be saved to again.
    setUnreadableFile(std::nullopt);
    // Saving the defaults also publishes them, so this branch needs no assignment of its own. The
    // result is dropped because a failed write still leaves the defaults active.
    if (!pathExists(*path)) {
        (void)saveSettings(Settings());
        return;
    }
    auto parsed = parseSettingsFile(*path);
    if (parsed.ok()) {
        setActiveSettings(std::move(parsed).value());
        return;
    }
    const SettingsReadError& error = parsed.error();
    if (error.kind == SettingsReadFailure::unreadable) {
        logError(QStringLiteral("Error parsing metadata: ") + error.description);
        // Written over, the user's lists in it would be lost.
        setUnreadableFile(*path);
        setActiveSettings(Settings());
        // The exchange records this path and yields the one told before, so loading the same
        // unreadable file twice alerts once. A successful load in between does not reset it.
        if (std::exchange(toldUnreadableFile_, *path) != *path) {
            alertUnreadableFile(
                unreadableTitle(), {*path, error.description, {}},
                QStringLiteral("Your vocabulary and replacements are not used, and changes to "
                               "them are not kept, until the file can be read."));
        }
        return;
    }
    // Moving the file aside comes before the alert, which names where it was kept. Saving is not
    // blocked in this case.
    const QString keptAs = keepUnreadableFileAside(*path, error.description);
    alertUnreadableFile(QStringLiteral("The vocabulary and replacements could not be read"),
                        {*path, error.description, keptAs},
                        QStringLiteral("The vocabulary and the replacements start empty."));
    // A default value would bring back the default word, while the alert says the vocabulary
    // starts empty.
    Settings empty;
    empty.vocabulary.clear();
    setActiveSettings(std::move(empty));
}

Result<void, QString> SettingsManager::saveSettings(const Settings& settings) {
    const std::optional<QString> path = settingsFileURL();
    if (!path) {
        Logging::error({"Could not find settings file URL"});
        return fail(QStringLiteral("Could not find settings file URL"));
    }
    Result<void, QString> written;
    // Refusing here leaves the file on disk untouched, but the code goes on, so the new value is
    // still published below and the caller gets the reason.
    if (isUnreadableFile(*path)) {
        written = fail(QStringLiteral("%1 could not be read, so it is not written over").arg(*path));
    } else {
        written = saveJSON(settings.toJson(), *path);
    }
    setActiveSettings(settings);
    if (!written.ok()) {
        Logging::error({"Could not save settings to file"});
        return fail(written.error());
    }
    // Reached only after a successful write, so listeners to this event can count on the file
    // holding the new value.
    postNotification(AppEvent::settingsUpdated);
    return {};
}

void SettingsManager::setUnreadableFile(std::optional<QString> path) {
    std::lock_guard lock(mutex_);
    unreadableFile_ = std::move(path);
}

bool SettingsManager::isUnreadableFile(const QString& path) const {
    std::lock_guard lock(mutex_);
    // When no path is remembered, the empty optional equals no path and the answer is false.
    return unreadableFile_ == path;
}

Result<Settings, SettingsReadError> SettingsManager::parseSettingsFile(const QString& path) {
    auto document = readJsonFile(path);
    if (!document.ok()) {
        const JsonReadError& error = document.error();
        // The distinction decides what loading does: an unreadable file stays where it is and
        // blocks saves, while any other failure has it kept aside.
        return fail(SettingsReadError{error.kind == JsonReadFailure::unreadable
                                          ? SettingsReadFailure::unreadable
                                          : SettingsReadFailure::notJSON,
                                      error.description});
    }
    // Valid JSON of another shape, such as [1, 2], is reported like broken JSON, so it is kept
    // aside too instead of loading as empty lists.
    if (!document.value().is_object()) {
        return fail(SettingsReadError{SettingsReadFailure::notJSON, QStringLiteral("not a JSON object")});
    }
    return Settings::fromJson(document.value());
}
