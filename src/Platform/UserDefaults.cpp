/*
 * Keeps the settings in memory as one JSON object and rewrites the whole file on each effective
 * change. Opening binds a path and loads it, which settles whether later saves may touch the file.
 * Reads answer from memory; setting or removing a value changes memory first and then saves, so a
 * failed write leaves the new state readable. One mutex guards the path, the values and the flags,
 * and the change signal is emitted after it is released. The conversions at the end give typed
 * keys their strict reading of JSON.
 */
#include "Platform/UserDefaults.h"

#include "Foundation/AtomicFile.h"
#include "Foundation/JsonFile.h"
#include "Foundation/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

UserDefaults::UserDefaults(const QString& filePath, QObject* parent) : QObject(parent) {
    open(filePath);
}

UserDefaults& UserDefaults::standard() {
    // The instance is created once, even when several threads ask first, and is never deleted, so
    // code that runs during process exit can still use it.
    static UserDefaults* instance = new UserDefaults(standardFilePath());
    return *instance;
}

QString UserDefaults::standardFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/parlavinetto/defaults.json");
}

QString UserDefaults::filePath() const {
    std::lock_guard lock(mutex_);
    return filePath_;
}

void UserDefaults::open(const QString& filePath) {
    std::lock_guard lock(mutex_);
    filePath_ = filePath;
    load();
}

// Expects the caller to hold the mutex, as `open` does. The state of the previous file is reset
// first, so every early return leaves an empty object that can be used at once.
void UserDefaults::load() {
    values_ = nlohmann::json::object();
    unreadable_ = false;
    readProblem_.reset();
    const QFileInfo info(filePath_);
    // A missing file is a normal first run and no problem to report. A symbolic link whose target
    // is missing also fails `exists()`, so the second test sends it on to the read instead of
    // passing it off as a first run.
    if (!info.exists() && !info.isSymLink()) {
        return;
    }
    auto parsed = readJsonFile(filePath_);
    if (!parsed.ok() && parsed.error().kind == JsonReadFailure::unreadable) {
        // Written over, every setting in it would be lost: the file is left alone for this run.
        unreadable_ = true;
        readProblem_ = ReadProblem{parsed.error().description, {}};
        logError(QStringLiteral("Could not read the user defaults at %1 (%2); they are not written over")
                     .arg(filePath_, parsed.error().description));
        return;
    }
    // Here the content was read but is of no use, either because it does not parse or because it
    // is, say, an array at the top level. `unreadable_` stays false, so the next save may create a
    // fresh file at this path.
    if (!parsed.ok() || !parsed.value().is_object()) {
        const QString reason = parsed.ok() ? QStringLiteral("not a JSON object") : parsed.error().description;
        readProblem_ = ReadProblem{reason, keepUnreadableFileAside(filePath_, reason)};
        return;
    }
    values_ = std::move(parsed).value();
}

bool UserDefaults::save() {
    // Expects the mutex to be held. The flag lets `setValue` try the disk again for an unchanged
    // value after a failure; since each write holds all the values, one success also stores the
    // earlier changes that failed.
    unsaved_ = !writeFile();
    return !unsaved_;
}

bool UserDefaults::writeFile() {
    if (unreadable_) {
        logError(QStringLiteral("Could not save the user defaults: %1 could not be read").arg(filePath_));
        return false;
    }
    const QString folder = QFileInfo(filePath_).absolutePath();
    // `mkpath` also succeeds when the folder already exists, so this is no special case for the
    // first save.
    if (!QDir().mkpath(folder)) {
        logError(QStringLiteral("Could not create the folder of the user defaults: %1").arg(folder));
        return false;
    }
    const auto written = writeFileAtomically(filePath_, QByteArray::fromStdString(values_.dump(2)));
    if (!written) {
        logError(QStringLiteral("Could not save the user defaults: %1").arg(written.error()));
        return false;
    }
    return true;
}

std::optional<UserDefaults::ReadProblem> UserDefaults::readProblem() const {
    std::lock_guard lock(mutex_);
    return readProblem_;
}

bool UserDefaults::contains(const QString& key) const {
    std::lock_guard lock(mutex_);
    return values_.contains(key.toStdString());
}

std::optional<nlohmann::json> UserDefaults::value(const QString& key) const {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(key.toStdString());
    if (found == values_.end()) {
        return std::nullopt;
    }
    // The copy is made while the lock is held, so the caller's value is unaffected by later writes
    // on other threads.
    return *found;
}

bool UserDefaults::setValue(const QString& key, const nlohmann::json& value) {
    bool saved = false;
    {
        // The lock covers the comparison, the change and the file write together, so two writers
        // cannot put their files on disk in the opposite order to their changes in memory.
        std::lock_guard lock(mutex_);
        const std::string name = key.toStdString();
        const auto stored = values_.find(name);
        // Every write replaces the file and waits for the disk: a value set to what the file
        // already holds is not written again.
        if (stored != values_.end() && *stored == value && !unsaved_) {
            saved = true;
        } else {
            values_[name] = value;
            saved = save();
        }
    }
    // Emitted outside the locked block because the mutex is not recursive: a directly connected
    // slot that reads the store would otherwise deadlock. It is emitted for an equal value and
    // after a failed save too.
    Q_EMIT valueChanged(key);
    return saved;
}

bool UserDefaults::removeValue(const QString& key) {
    bool saved = true;
    {
        std::lock_guard lock(mutex_);
        // Removing an absent key counts as success, with neither a write nor a signal.
        if (values_.erase(key.toStdString()) == 0) {
            return true;
        }
        saved = save();
    }
    Q_EMIT valueChanged(key);
    return saved;
}

namespace defaults_detail {

template <> std::optional<bool> fromJson<bool>(const nlohmann::json& value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    return std::nullopt;
}

template <> std::optional<double> fromJson<double>(const nlohmann::json& value) {
    // Accepts integers as well, so a stored 3 reads as 3.0. The integer readers below are
    // stricter: a stored 3.0 is not an integer to them, and the key falls back to its default.
    if (value.is_number()) {
        return value.get<double>();
    }
    return std::nullopt;
}

template <> std::optional<int> fromJson<int>(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        return value.get<int>();
    }
    return std::nullopt;
}

template <> std::optional<qint64> fromJson<qint64>(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    return std::nullopt;
}

template <> std::optional<QString> fromJson<QString>(const nlohmann::json& value) {
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    return std::nullopt;
}

// Any stored value passes, a JSON null included, so a key of this type uses its default just when
// nothing is stored.
template <> std::optional<nlohmann::json> fromJson<nlohmann::json>(const nlohmann::json& value) {
    return value;
}

template <> nlohmann::json toJson<bool>(const bool& value) {
    return value;
}
template <> nlohmann::json toJson<double>(const double& value) {
    return value;
}
template <> nlohmann::json toJson<int>(const int& value) {
    return value;
}
template <> nlohmann::json toJson<qint64>(const qint64& value) {
    return value;
}
template <> nlohmann::json toJson<QString>(const QString& value) {
    return value.toStdString();
}
template <> nlohmann::json toJson<nlohmann::json>(const nlohmann::json& value) {
    return value;
}

} // namespace defaults_detail
