#include "Core/SettingsManager.h"

#include "Core/AppEvents.h"
#include "Core/AppFolders.h"
#include "Core/AtomicFile.h"
#include "Core/FileOperations.h"
#include "Core/Logging.h"

#include <QFile>

SettingsManager::SettingsManager(QObject* parent) : QObject(parent) {}

Settings SettingsManager::activeSettings() const {
    std::lock_guard lock(mutex_);
    return activeSettings_;
}

void SettingsManager::setActiveSettings(Settings settings) {
    {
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
        setActiveSettings(Settings());
        return;
    }
    keepUnreadableFileAside(*path, error.description);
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
    const auto written = saveJSON(settings.toJson(), *path);
    setActiveSettings(settings);
    if (!written.ok()) {
        Logging::error({"Could not save settings to file"});
        return fail(written.error());
    }
    postNotification(AppEvent::settingsUpdated);
    return {};
}

Result<Settings, SettingsReadError> SettingsManager::parseSettingsFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(SettingsReadError{SettingsReadFailure::unreadable, file.errorString()});
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return fail(SettingsReadError{SettingsReadFailure::unreadable, file.errorString()});
    }
    const nlohmann::json json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded()) {
        return fail(SettingsReadError{SettingsReadFailure::notJSON, QStringLiteral("not valid JSON")});
    }
    if (!json.is_object()) {
        return fail(SettingsReadError{SettingsReadFailure::notJSON, QStringLiteral("not a JSON object")});
    }
    return Settings::fromJson(json);
}
