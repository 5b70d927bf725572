#pragma once

// The shortcut registry of a session without global hot keys (no X display): combinations are
// kept in the user defaults like the real registry's, names can be switched on and off, and no
// key ever calls a handler.

#include "Platform/ShortcutRegistry.h"
#include "Platform/UserDefaults.h"

#include <QSet>

class DetachedShortcutRegistry final : public ShortcutRegistry {
    Q_OBJECT
public:
    explicit DetachedShortcutRegistry(UserDefaults& defaults) : defaults_(defaults) {}

    std::optional<KeyCombination> combination(const QString& name) const override {
        const auto stored = defaults_.value(defaultsKey(name));
        if (!stored || !stored->is_string()) {
            return std::nullopt;
        }
        return KeyCombination::fromJsonText(QString::fromStdString(stored->get<std::string>()));
    }
    bool setCombination(const QString& name, const KeyCombination& combination) override {
        defaults_.setValue(defaultsKey(name), combination.toJsonText().toStdString());
        return true;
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
        return true;
    }
    bool isEnabled(const QString& name) const override { return enabled_.contains(name); }
    void onKeyDown(const QString& name, Handler) override { enabled_.insert(name); }
    void onKeyUp(const QString& name, Handler) override { enabled_.insert(name); }

private:
    UserDefaults& defaults_;
    QSet<QString> enabled_;
};
