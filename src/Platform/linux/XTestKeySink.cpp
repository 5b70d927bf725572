/*
 * Sends synthetic key presses and releases to the X server. A request names either a key position,
 * resolved through the keymap loaded at construction, or a character, for which a key is obtained
 * from the character keys; both meet in post(). The public methods take the mutex and post()
 * relies on it, because the connection and the character keys are shared state.
 */
#include "Platform/linux/XTestKeySink.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

std::unique_ptr<XTestKeySink> XTestKeySink::create() {
    auto connection = X11Connection::open();
    if (!connection) {
        return nullptr;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(connection->display(), &eventBase, &errorBase, &major, &minor)) {
        return nullptr;
    }
    return std::unique_ptr<XTestKeySink>(new XTestKeySink(std::move(connection)));
}

XTestKeySink::XTestKeySink(std::unique_ptr<X11Connection> connection)
    : connection_(std::move(connection)), keymap_(X11Keymap::load(connection_->display())),
      characterKeys_(connection_->display()) {}

bool XTestKeySink::postKey(int carbonKeyCode, bool keyDown) {
    const std::lock_guard lock(mutex_);
    return post(keymap_.keycode(carbonKeyCode), keyDown);
}

bool XTestKeySink::postCharacterKey(char32_t codePoint, bool keyDown) {
    const std::lock_guard lock(mutex_);
    return post(characterKeys_.keyFor(codePoint), keyDown);
}

// The mutex is not recursive, so this must not lock it again. True means the event was sent, not
// that an application received it.
bool XTestKeySink::post(std::optional<int> keycode, bool keyDown) {
    if (!keycode) {
        return false;
    }
    XTestFakeKeyEvent(connection_->display(), unsigned(*keycode), keyDown ? True : False, CurrentTime);
    // Xlib buffers requests; without the flush the event could sit unsent until some later call.
    XFlush(connection_->display());
    return true;
}

void XTestKeySink::putBackCharacterKeys() {
    const std::lock_guard lock(mutex_);
    characterKeys_.putBack();
}

std::vector<int> XTestKeySink::heldModifierKeys() {
    const std::lock_guard lock(mutex_);
    char keys[32] = {};
    XQueryKeymap(connection_->display(), keys);
    std::vector<int> held;
    for (const int carbonKeyCode : modifierKeyCodes) {
        const auto keycode = keymap_.keycode(carbonKeyCode);
        // The server answers with one bit per keycode, 256 in 32 bytes. Keycode 50, for instance,
        // is bit 2 of byte 6.
        if (keycode && *keycode >= 0 && *keycode < 256 && (keys[*keycode / 8] & (1 << (*keycode % 8))) != 0) {
            held.push_back(carbonKeyCode);
        }
    }
    return held;
}
