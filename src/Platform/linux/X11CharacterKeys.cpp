/*
 * Lends unused key codes to characters by rewriting the X server's keyboard mapping. keyFor()
 * reuses a character's binding, else takes a free spare key, else the binding used longest ago.
 * bindings_ records which keys were changed, so that putBack() can undo them.
 */
#include "Platform/linux/X11CharacterKeys.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <algorithm>

namespace {

bool isControlCharacter(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7f && codePoint < 0xa0);
}

} // namespace

X11CharacterKeys::X11CharacterKeys(Display* display) : display_(display) {}

X11CharacterKeys::~X11CharacterKeys() {
    putBack();
}

std::optional<unsigned long> X11CharacterKeys::keysym(char32_t codePoint) {
    if (codePoint == U'\t') {
        return XK_Tab;
    }
    // Surrogates and values above 0x10ffff are not characters, so they get no keysym either.
    if (isControlCharacter(codePoint) || codePoint > 0x10ffff ||
        (codePoint >= 0xd800 && codePoint < 0xe000)) {
        return std::nullopt;
    }
    if (codePoint < 0x100) {
        return codePoint;
    }
    // Unicode keysyms are the code point plus 0x01000000: U+20AC becomes 0x010020AC.
    return 0x01000000UL | codePoint;
}

std::vector<int> X11CharacterKeys::findSpareKeys() const {
    int minKeycode = 0;
    int maxKeycode = 0;
    XDisplayKeycodes(display_, &minKeycode, &maxKeycode);
    int perKeycode = 0;
    KeySym* symbols =
        XGetKeyboardMapping(display_, KeyCode(minKeycode), maxKeycode - minKeycode + 1, &perKeycode);
    std::vector<int> spare;
    if (symbols == nullptr) {
        return spare;
    }
    // From the top: the highest codes are the least likely to sit on a key of the keyboard.
    for (int keycode = maxKeycode; keycode >= minKeycode; --keycode) {
        // The table is flat, with perKeycode symbols for each key: if the lowest code is 8 and
        // each has 7 symbols, code 10 starts at index 14.
        const KeySym* first = symbols + std::ptrdiff_t(keycode - minKeycode) * perKeycode;
        if (std::all_of(first, first + perKeycode, [](KeySym symbol) { return symbol == NoSymbol; })) {
            spare.push_back(keycode);
        }
    }
    XFree(symbols);
    return spare;
}

void X11CharacterKeys::bind(int keycode, unsigned long keysym) {
    // The same symbol on both levels, so that Shift makes no difference.
    KeySym symbols[] = {keysym, keysym};
    XChangeKeyboardMapping(display_, keycode, 2, symbols, 1);
}

std::optional<int> X11CharacterKeys::keyFor(char32_t codePoint) {
    const auto symbol = keysym(codePoint);
    if (!symbol) {
        return std::nullopt;
    }
    ++uses_;
    for (auto& [keycode, binding] : bindings_) {
        if (binding.codePoint == codePoint) {
            binding.lastUse = uses_;
            return keycode;
        }
    }
    // Searched once and kept, even when empty: a key bound here has symbols, so a new search would
    // no longer count it as spare.
    if (!spareKeys_) {
        spareKeys_ = findSpareKeys();
    }
    std::optional<int> keycode;
    for (const int spare : *spareKeys_) {
        if (bindings_.find(spare) == bindings_.end()) {
            keycode = spare;
            break;
        }
    }
    if (!keycode && !bindings_.empty()) {
        // All spare keys are bound: with last uses 4 and 7, the key with 4 is taken. A key code
        // handed out earlier for its old character now types the new one.
        keycode = std::min_element(bindings_.begin(), bindings_.end(), [](const auto& a, const auto& b) {
                      return a.second.lastUse < b.second.lastUse;
                  })->first;
    }
    if (!keycode) {
        return std::nullopt;
    }
    bind(*keycode, *symbol);
    bindings_[*keycode] = {codePoint, uses_};
    return keycode;
}

void X11CharacterKeys::putBack() {
    for (const auto& [keycode, binding] : bindings_) {
        KeySym none = NoSymbol;
        XChangeKeyboardMapping(display_, keycode, 1, &none, 1);
    }
    if (!bindings_.empty()) {
        // Sends the queued changes and waits until the server has processed them; with nothing
        // bound, the round trip is spared.
        XSync(display_, False);
    }
    bindings_.clear();
    // The layout may change before the next character: its spare keys are looked for again.
    spareKeys_.reset();
}
