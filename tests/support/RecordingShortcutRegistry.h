#pragma once

// Shortcut registry double: keeps combinations in the given user defaults like the real one,
// records which names are enabled, lets a test press and release a name, and can be told to
// refuse registrations or that another program holds a combination.

#include "Platform/ShortcutRegistry.h"
#include "Platform/UserDefaults.h"

#include <QHash>
#include <QSet>
#include <vector>

class RecordingShortcutRegistry final : public ShortcutRegistry {
    Q_OBJECT
public:
    explicit RecordingShortcutRegistry(UserDefaults& defaults) : defaults_(defaults) {}

    std::optional<KeyCombination> combination(const QString& name) const override {
        const auto stored = defaults_.value(defaultsKey(name));
        if (!stored || !stored->is_string()) {
            return std::nullopt;
        }
        return KeyCombination::fromJsonText(QString::fromStdString(stored->get<std::string>()));
    }
    bool setCombination(const QString& name, const KeyCombination& combination) override {
        defaults_.setValue(defaultsKey(name), combination.toJsonText().toStdString());
        return !refuseRegistrations_;
    }
    void removeCombination(const QString& name) override { defaults_.removeValue(defaultsKey(name)); }
    void disable(const QStringList& names) override {
        for (const auto& name : names) {
            enabled_.remove(name);
        }
    }
    bool enable(const QStringList& names) override {
        for (const auto& name : names) {
            enabled_.insert(name);
        }
        return !refuseRegistrations_;
    }
    bool isEnabled(const QString& name) const override { return enabled_.contains(name); }
    void onKeyDown(const QString& name, Handler handler) override {
        keyDown_[name] = std::move(handler);
        enabled_.insert(name);
    }
    void onKeyUp(const QString& name, Handler handler) override {
        keyUp_[name] = std::move(handler);
        enabled_.insert(name);
    }

    std::optional<QString> whyUnavailable(const KeyCombination& combination) override {
        for (const KeyCombination& held : heldElsewhere_) {
            if (held == combination) {
                return combination.displayText() + QStringLiteral(" is held by another program");
            }
        }
        return std::nullopt;
    }

    // Calls the name's handler as a key press or release would, when the name is enabled.
    void press(const QString& name) { call(keyDown_, name); }
    void release(const QString& name) { call(keyUp_, name); }
    void setRefuseRegistrations(bool refuse) { refuseRegistrations_ = refuse; }
    void holdElsewhere(const KeyCombination& combination) { heldElsewhere_.push_back(combination); }

private:
    void call(const QHash<QString, Handler>& handlers, const QString& name) {
        if (enabled_.contains(name) && handlers.value(name)) {
            handlers.value(name)();
        }
    }

    UserDefaults& defaults_;
    QSet<QString> enabled_;
    QHash<QString, Handler> keyDown_;
    QHash<QString, Handler> keyUp_;
    bool refuseRegistrations_ = false;
    std::vector<KeyCombination> heldElsewhere_;
};
