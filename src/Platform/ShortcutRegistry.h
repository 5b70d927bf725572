#pragma once

// The registry of the application's named, system-wide shortcuts. It keeps one combination per
// name in the user defaults (the JSON of KeyCombination, under "KeyboardShortcuts_" + name),
// registers each enabled name as a global hot key, and calls the key-down and key-up handlers
// installed for the name. A held key calls key-down once and key-up once, when it is released.
//
// Main thread only; handlers are called on the main thread. Installing a handler enables its
// name. When the system refuses a hot key (another program holds the combination), the
// registration fails: the method returns false and `registrationFailed` is emitted; the
// combination stays stored.

#include "Platform/KeyCombination.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ShortcutRegistry : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;
    using QObject::QObject;

    static QString defaultsKey(const QString& name) { return QStringLiteral("KeyboardShortcuts_") + name; }

    virtual std::optional<KeyCombination> combination(const QString& name) const = 0;
    // Stores the combination and registers it when the name is enabled; false when the hot key
    // could not be registered.
    virtual bool setCombination(const QString& name, const KeyCombination& combination) = 0;
    // Forgets the stored combination and unregisters its hot key.
    virtual void removeCombination(const QString& name) = 0;

    // Unregisters the names' hot keys; the stored combinations stay.
    virtual void disable(const QStringList& names) = 0;
    // Registers the names' stored combinations again; false when any registration failed.
    virtual bool enable(const QStringList& names) = 0;
    virtual bool isEnabled(const QString& name) const = 0;

    virtual void onKeyDown(const QString& name, Handler handler) = 0;
    virtual void onKeyUp(const QString& name, Handler handler) = 0;

    // Why the system would refuse the combination as a hot key now (another program, the window
    // manager among them, holds it), as a sentence for the user; none when it would take it. A
    // combination this registry holds itself is not refused. Nothing is registered.
    virtual std::optional<QString> whyUnavailable(const KeyCombination& combination) {
        (void)combination;
        return std::nullopt;
    }
    // The stored key code (see KeyCombination) of the key a key event names by its native code
    // (on X11 the event's key code), found by its position; none when unknown.
    virtual std::optional<int> keyCodeForNativeKey(quint32 nativeKeyCode) const {
        (void)nativeKeyCode;
        return std::nullopt;
    }

Q_SIGNALS:
    void registrationFailed(const QString& name, const QString& reason);
};
