/*
 * Copies the server's key table into a vector over a short-lived connection; a failed connection
 * or query gives an empty one.
 */
#include "support/KeyboardMapping.h"

#include "Platform/linux/X11Connection.h"

#include <X11/Xlib.h>

std::vector<unsigned long> currentKeyboardMapping() {
    auto connection = X11Connection::open();
    if (!connection) {
        return {};
    }
    int minKeycode = 0;
    int maxKeycode = 0;
    XDisplayKeycodes(connection->display(), &minKeycode, &maxKeycode);
    int perKeycode = 0;
    const int count = maxKeycode - minKeycode + 1;
    KeySym* symbols = XGetKeyboardMapping(connection->display(), KeyCode(minKeycode), count, &perKeycode);
    if (symbols == nullptr) {
        return {};
    }
    // One flat run, perKeycode symbols for each key: 248 keys with 7 symbols each make 1736
    // entries.
    std::vector<unsigned long> mapping(symbols, symbols + std::ptrdiff_t(count) * perKeycode);
    XFree(symbols);
    return mapping;
}
