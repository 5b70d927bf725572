/*
 * Turns stored key combinations into key grabs on the X server and calls the handlers when those
 * keys go down or up. Enabling a name reads its combination from the defaults, translates it
 * through the keymap into an X key code and modifier mask, and grabs it; the result is remembered
 * by name. Events reach the handlers from the socket notifier or from the check before the event
 * loop sleeps, both through the same reading loop. A name with a grab is always enabled too, while
 * an enabled name may lack a grab because it has no combination or the grab failed.
 */
#include "Platform/linux/X11ShortcutRegistry.h"

#include "Foundation/Logging.h"
#include "Platform/UserDefaults.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// The modifiers that tell shortcuts apart. Masking an event's state with them removes the lock
// keys and mouse buttons: Control with Num Lock on Mod2 arrives as 4 | 16 = 20 and is compared as
// 4.
constexpr unsigned matchedModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// Bits other than these four are ignored. Shift with command, for example, becomes ShiftMask |
// Mod4Mask, 1 | 64 = 65.
unsigned xModifiers(int carbonModifiers) {
    unsigned mask = 0;
    if (carbonModifiers & KeyCombination::shiftMask) {
        mask |= ShiftMask;
    }
    if (carbonModifiers & KeyCombination::controlMask) {
        mask |= ControlMask;
    }
    if (carbonModifiers & KeyCombination::optionMask) {
        mask |= Mod1Mask;
    }
    if (carbonModifiers & KeyCombination::commandMask) {
        mask |= Mod4Mask;
    }
    return mask;
}

// Finds which modifier bit Num Lock is bound to, since the server lets any of them carry it. Falls
// back to Mod2, the usual place, when it is bound to none.
unsigned findNumLockMask(Display* display) {
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    unsigned mask = 0;
    // Unused slots of the map hold 0, so a Num Lock key code of 0 would match them and give a
    // wrong mask.
    if (map != nullptr && numLock != 0) {
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < map->max_keypermod; ++i) {
                // The map is eight rows of max_keypermod key codes, and the row number is the bit:
                // a match in row 4 gives 1 << 4 = 16, which is Mod2Mask.
                if (map->modifiermap[modifier * map->max_keypermod + i] == numLock) {
                    mask = 1u << modifier;
                }
            }
        }
    }
    if (map != nullptr) {
        XFreeModifiermap(map);
    }
    return mask != 0 ? mask : Mod2Mask;
}

} // namespace

std::unique_ptr<X11ShortcutRegistry> X11ShortcutRegistry::create(UserDefaults& defaults) {
    auto connection = X11Connection::open();
    if (!connection) {
        return nullptr;
    }
    return std::unique_ptr<X11ShortcutRegistry>(new X11ShortcutRegistry(std::move(connection), defaults));
}

// The keymap and the Num Lock mask are read through connection_, which therefore has to stay
// declared before them in the class. The defaults are held by reference and must outlive the
// registry.
X11ShortcutRegistry::X11ShortcutRegistry(std::unique_ptr<X11Connection> connection, UserDefaults& defaults)
    : connection_(std::move(connection)), defaults_(defaults),
      keymap_(X11Keymap::load(connection_->display())),
      numLockMask_(findNumLockMask(connection_->display())) {
    Bool supported = False;
    XkbSetDetectableAutoRepeat(connection_->display(), True, &supported);
    if (!supported) {
        Logging::debug({"Detectable auto-repeat is not supported; auto-repeat is filtered by time"});
    }
    notifier_ = new QSocketNotifier(connection_->fileDescriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11ShortcutRegistry::readEvents);
    // Xlib may read events into its queue while waiting for a reply; those never wake the
    // notifier, so the queue is also looked at whenever the event loop is about to sleep.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        // QueuedAlready counts only what Xlib has already read and does no input or output, so the
        // check costs little on every pass of the loop.
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (XEventsQueued(connection_->display(), QueuedAlready) > 0) {
                readEvents();
            }
        });
    }
    connection_->sync();
}

X11ShortcutRegistry::~X11ShortcutRegistry() {
    // keys() returns a copy of the names, so unregisterName can erase from grabs_ during the loop.
    for (const auto& name : grabs_.keys()) {
        unregisterName(name);
    }
    connection_->sync();
}

std::optional<KeyCombination> X11ShortcutRegistry::combination(const QString& name) const {
    const auto stored = defaults_.value(defaultsKey(name));
    if (!stored || !stored->is_string()) {
        return std::nullopt;
    }
    return KeyCombination::fromJsonText(QString::fromStdString(stored->get<std::string>()));
}

// The combination is stored first because registerName reads it back from the defaults, and the
// old grab is released before the new one is made. For a name that is not enabled the result is
// true and the grab waits for enable().
bool X11ShortcutRegistry::setCombination(const QString& name, const KeyCombination& combination) {
    defaults_.setValue(defaultsKey(name), combination.toJsonText().toStdString());
    unregisterName(name);
    return !enabled_.contains(name) || registerName(name);
}

// The name stays enabled, so a later setCombination() grabs the new keys at once.
void X11ShortcutRegistry::removeCombination(const QString& name) {
    unregisterName(name);
    defaults_.removeValue(defaultsKey(name));
}

// Stored combinations and handlers are kept; enable() is enough to bring the shortcuts back.
void X11ShortcutRegistry::disable(const QStringList& names) {
    for (const auto& name : names) {
        enabled_.remove(name);
        unregisterName(name);
    }
}

// Tries every name even after a failure. Names that already hold a grab are skipped, and one
// without a stored combination counts as a success.
bool X11ShortcutRegistry::enable(const QStringList& names) {
    bool allRegistered = true;
    for (const auto& name : names) {
        enabled_.insert(name);
        if (!grabs_.contains(name) && !registerName(name)) {
            allRegistered = false;
        }
    }
    return allRegistered;
}

bool X11ShortcutRegistry::isEnabled(const QString& name) const {
    return enabled_.contains(name);
}

// Replaces an earlier handler for the name and enables it. The result of the grab is not returned
// here; a failure is announced by registrationFailed.
void X11ShortcutRegistry::onKeyDown(const QString& name, Handler handler) {
    keyDownHandlers_[name] = std::move(handler);
    enable({name});
}

void X11ShortcutRegistry::onKeyUp(const QString& name, Handler handler) {
    keyUpHandlers_[name] = std::move(handler);
    enable({name});
}

std::optional<X11ShortcutRegistry::Grab>
X11ShortcutRegistry::grabFor(const KeyCombination& combination) const {
    const auto keycode = keymap_.keycode(combination.carbonKeyCode);
    if (!keycode) {
        return std::nullopt;
    }
    return Grab{*keycode, xModifiers(combination.carbonModifiers)};
}

// The name must not hold a grab yet, since the insert at the end would overwrite the record needed
// to release it. Both callers see to this.
bool X11ShortcutRegistry::registerName(const QString& name) {
    const auto stored = combination(name);
    if (!stored) {
        return true; // nothing to register
    }
    const auto grab = grabFor(*stored);
    if (!grab) {
        const QString reason =
            QStringLiteral("the keyboard has no key for key code %1").arg(stored->carbonKeyCode);
        Logging::error({QStringLiteral("Could not register the shortcut %1: %2").arg(name, reason)});
        Q_EMIT registrationFailed(name, reason);
        return false;
    }
    const int error = grabAllVariants(*grab);
    if (error != 0) {
        // BadAccess is the server's answer when another client has already grabbed the same key
        // and modifiers.
        const QString reason = error == BadAccess
                                   ? QStringLiteral("another program holds %1").arg(stored->displayText())
                                   : QStringLiteral("the X server refused the grab (error %1)").arg(error);
        Logging::error({QStringLiteral("Could not register the shortcut %1: %2").arg(name, reason)});
        Q_EMIT registrationFailed(name, reason);
        return false;
    }
    grabs_.insert(name, *grab);
    return true;
}

void X11ShortcutRegistry::unregisterName(const QString& name) {
    const auto found = grabs_.find(name);
    if (found == grabs_.end()) {
        return;
    }
    // Copied because the erase below destroys the entry. Forgetting the pressed state as well
    // means that a release arriving later calls no handler.
    const Grab grab = found.value();
    grabs_.erase(found);
    pressed_.remove(name);
    ungrabAllVariants(grab);
}

// A passive grab matches the modifiers exactly, so each lock state needs its own. With Num Lock on
// Mod2, a Control shortcut is grabbed as 4, 6, 20 and 22.
std::array<unsigned, 4> X11ShortcutRegistry::lockVariants() const {
    return {0, LockMask, numLockMask_, LockMask | numLockMask_};
}

int X11ShortcutRegistry::grabAllVariants(const Grab& grab) {
    Display* display = connection_->display();
    const Window root = DefaultRootWindow(display);
    // Clears errors left by earlier requests, so that the sync after the grabs reports only
    // theirs.
    connection_->sync();
    for (const unsigned variant : lockVariants()) {
        XGrabKey(display, grab.keycode, grab.modifiers | variant, root, False, GrabModeAsync, GrabModeAsync);
    }
    // XGrabKey has no reply; a refusal shows up only once the server has worked through the
    // requests. One refused variant is enough to give up all four.
    const int error = connection_->sync();
    if (error != 0) {
        ungrabAllVariants(grab);
    }
    return error;
}

void X11ShortcutRegistry::ungrabAllVariants(const Grab& grab) {
    Display* display = connection_->display();
    const Window root = DefaultRootWindow(display);
    for (const unsigned variant : lockVariants()) {
        XUngrabKey(display, grab.keycode, grab.modifiers | variant, root);
    }
    connection_->sync();
}

// Finds out by grabbing the keys for a moment and releasing them again. None means that the
// combination can be used.
std::optional<QString> X11ShortcutRegistry::whyUnavailable(const KeyCombination& combination) {
    const auto grab = grabFor(combination);
    if (!grab) {
        return QStringLiteral("The keyboard has no key for %1").arg(combination.displayText());
    }
    // A combination we hold ourselves is answered without the trial, whose release would take the
    // live shortcut away.
    for (const Grab& held : std::as_const(grabs_)) {
        if (held.keycode == grab->keycode && held.modifiers == grab->modifiers) {
            return std::nullopt;
        }
    }
    const int error = grabAllVariants(*grab);
    if (error == 0) {
        ungrabAllVariants(*grab);
        return std::nullopt;
    }
    if (error == BadAccess) {
        return QStringLiteral("%1 is held by another program, such as the window manager")
            .arg(combination.displayText());
    }
    return QStringLiteral("The X server refused %1 (error %2)").arg(combination.displayText()).arg(error);
}

std::optional<int> X11ShortcutRegistry::keyCodeForNativeKey(quint32 nativeKeyCode) const {
    return keymap_.carbonKeyCode(int(nativeKeyCode));
}

// Empties the queue completely, because events left in it would not wake the notifier. XPending is
// asked each time since XNextEvent blocks on an empty queue.
void X11ShortcutRegistry::readEvents() {
    Display* display = connection_->display();
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        handle(event);
    }
}

void X11ShortcutRegistry::handle(XEvent& event) {
    if (event.type == KeyPress) {
        const unsigned modifiers = event.xkey.state & matchedModifiers;
        for (auto grab = grabs_.cbegin(); grab != grabs_.cend(); ++grab) {
            if (grab->keycode != int(event.xkey.keycode) || grab->modifiers != modifiers) {
                continue;
            }
            // The name is copied and the loop left right after the handler, because a handler may
            // change grabs_ and invalidate the iterator.
            const QString name = grab.key();
            if (pressed_.contains(name)) {
                return; // auto-repeat of a held key
            }
            // Marked before the handler runs, so that repeated presses are dropped until the
            // release.
            pressed_.insert(name);
            if (const auto handler = keyDownHandlers_.value(name)) {
                handler();
            }
            return;
        }
    } else if (event.type == KeyRelease) {
        Display* display = connection_->display();
        // XPeekEvent would block on an empty queue, so it is called only when something is there
        // to look at.
        if (XEventsQueued(display, QueuedAfterReading) > 0) {
            XEvent next;
            XPeekEvent(display, &next);
            // Auto-repeat shows as a release and a press of one key with the same time. Both are
            // dropped and the name stays pressed.
            if (next.type == KeyPress && next.xkey.keycode == event.xkey.keycode &&
                next.xkey.time == event.xkey.time) {
                XNextEvent(display, &next); // auto-repeat without detectable auto-repeat
                return;
            }
        }
        for (auto grab = grabs_.cbegin(); grab != grabs_.cend(); ++grab) {
            const QString name = grab.key();
            // The modifiers are not compared: if Control is let go before the letter, the letter's
            // release comes without ControlMask but still has to end the shortcut.
            if (grab->keycode != int(event.xkey.keycode) || !pressed_.contains(name)) {
                continue;
            }
            pressed_.remove(name);
            if (const auto handler = keyUpHandlers_.value(name)) {
                handler();
            }
            return;
        }
    }
}
