#pragma once

// The shortcut registry on X11: every enabled name is a passive grab of its key (XGrabKey on the
// root window) with its modifiers, once for each state of Caps Lock and Num Lock, so the shortcut
// works whichever of them is on. Detectable auto-repeat is asked for, so that a held key sends
// one press and one release; where the server lacks it, the release and press pairs of
// auto-repeat are recognised and dropped. Events are read on the main thread from a connection
// of its own.

#include "Platform/ShortcutRegistry.h"
#include "Platform/linux/X11Connection.h"
#include "Platform/linux/X11Keymap.h"

#include <QHash>
#include <QSet>
#include <array>
#include <memory>

class QSocketNotifier;
class UserDefaults;
union _XEvent;

class X11ShortcutRegistry final : public ShortcutRegistry {
    Q_OBJECT
public:
    // Nothing when there is no X server. Combinations are kept in `defaults`.
    static std::unique_ptr<X11ShortcutRegistry> create(UserDefaults& defaults);
    ~X11ShortcutRegistry() override;

    std::optional<KeyCombination> combination(const QString& name) const override;
    bool setCombination(const QString& name, const KeyCombination& combination) override;
    void removeCombination(const QString& name) override;
    void disable(const QStringList& names) override;
    bool enable(const QStringList& names) override;
    bool isEnabled(const QString& name) const override;
    void onKeyDown(const QString& name, Handler handler) override;
    void onKeyUp(const QString& name, Handler handler) override;
    std::optional<QString> whyUnavailable(const KeyCombination& combination) override;
    std::optional<int> keyCodeForNativeKey(quint32 nativeKeyCode) const override;

private:
    struct Grab {
        int keycode = 0;
        unsigned modifiers = 0;
    };

    X11ShortcutRegistry(std::unique_ptr<X11Connection> connection, UserDefaults& defaults);
    bool registerName(const QString& name);
    void unregisterName(const QString& name);
    std::optional<Grab> grabFor(const KeyCombination& combination) const;
    // Grabs the key in every Lock and NumLock variant; on failure releases them again and
    // returns the X error code.
    int grabAllVariants(const Grab& grab);
    std::array<unsigned, 4> lockVariants() const;
    void ungrabAllVariants(const Grab& grab);
    void readEvents();
    void handle(_XEvent& event);

    std::unique_ptr<X11Connection> connection_;
    UserDefaults& defaults_;
    X11Keymap keymap_;
    unsigned numLockMask_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    QSet<QString> enabled_;
    QHash<QString, Grab> grabs_;
    QSet<QString> pressed_;
    QHash<QString, Handler> keyDownHandlers_;
    QHash<QString, Handler> keyUpHandlers_;
};
