#pragma once

// The user defaults: small settings kept as one JSON object in
// $XDG_CONFIG_HOME/parlavinetto/defaults.json. Every change is written at once, atomically; a file
// that does not parse (or is nested too deeply) is kept aside under a time-stamped ".bak" name and
// the store starts empty. A file that exists but cannot be read is never written over: changes
// then live in memory for this run only, and setValue reports each as unsaved.
// Values are read and written from any thread; `valueChanged` is emitted on the writing thread.
//
// Settings are declared as `DefaultsKey<T>` constants next to the code that owns them. A key that
// is missing, or that holds a value of another type, reads as the key's default.

#include <QObject>
#include <QString>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

class UserDefaults : public QObject {
    Q_OBJECT
public:
    explicit UserDefaults(const QString& filePath, QObject* parent = nullptr);

    // The process's store, at the standard location, opened on first use.
    static UserDefaults& standard();
    static QString standardFilePath();

    QString filePath() const;
    // Binds the store to another file and loads it (used at start-up and by tests).
    void open(const QString& filePath);

    bool contains(const QString& key) const;
    std::optional<nlohmann::json> value(const QString& key) const;
    // Stores the value and writes the file; false when the file could not be written (the value
    // is kept for this run all the same).
    bool setValue(const QString& key, const nlohmann::json& value);
    bool removeValue(const QString& key);

    // What kept the file from being read at the last load: why, and where it was kept aside (empty
    // when it was left where it is, and so is not written over). None when it was read, or when
    // there was no file.
    struct ReadProblem {
        QString reason;
        QString keptAs;
    };
    std::optional<ReadProblem> readProblem() const;

Q_SIGNALS:
    void valueChanged(const QString& key);

private:
    void load();
    // Writes the values to the file and remembers whether it fell behind them.
    bool save();
    // False, told in the log, when the values could not be written.
    bool writeFile();

    mutable std::mutex mutex_;
    QString filePath_;
    nlohmann::json values_ = nlohmann::json::object();
    bool unreadable_ = false;
    bool unsaved_ = false; // the last save failed: the file lags behind the values
    std::optional<ReadProblem> readProblem_;
};

namespace defaults_detail {
template <typename T> std::optional<T> fromJson(const nlohmann::json& value);
template <typename T> nlohmann::json toJson(const T& value);
} // namespace defaults_detail

// A typed setting with its default, read from the store every time it is used.
template <typename T> class DefaultsKey {
public:
    DefaultsKey(const char* name, T defaultValue)
        : name_(QString::fromLatin1(name)), default_(std::move(defaultValue)) {}

    const QString& name() const { return name_; }
    const T& defaultValue() const { return default_; }

    T read(const UserDefaults& defaults = UserDefaults::standard()) const {
        const auto stored = defaults.value(name_);
        if (!stored) {
            return default_;
        }
        return defaults_detail::fromJson<T>(*stored).value_or(default_);
    }

    bool isStored(const UserDefaults& defaults = UserDefaults::standard()) const {
        return defaults.contains(name_);
    }

    bool write(const T& value, UserDefaults& defaults = UserDefaults::standard()) const {
        return defaults.setValue(name_, defaults_detail::toJson(value));
    }

private:
    QString name_;
    T default_;
};
