#pragma once

// Keys for characters that no key of the layout types: spare key codes of the X server (codes
// with no symbol at all) are bound to a character's keysym for as long as needed and put back to
// no symbol afterwards. A character bound once keeps its key until the keys are put back; when
// every spare key is taken, the one used longest ago is bound anew. Works on the caller's
// connection; not thread-safe (the owner serialises it). The destructor puts every key back.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

struct _XDisplay;
using Display = _XDisplay;

class X11CharacterKeys {
public:
    explicit X11CharacterKeys(Display* display);
    ~X11CharacterKeys();

    X11CharacterKeys(const X11CharacterKeys&) = delete;
    X11CharacterKeys& operator=(const X11CharacterKeys&) = delete;

    // The keysym that types the character: Latin-1 characters keep their own value, the tab is
    // the Tab key, the rest are Unicode keysyms. None for other control characters.
    static std::optional<unsigned long> keysym(char32_t codePoint);

    // The key code bound to the character, binding a spare key when it has none; none when the
    // server has no spare key or the character no keysym.
    std::optional<int> keyFor(char32_t codePoint);
    // Puts every bound key back to no symbol.
    void putBack();

private:
    struct Binding {
        char32_t codePoint = 0;
        std::uint64_t lastUse = 0;
    };

    std::vector<int> findSpareKeys() const;
    void bind(int keycode, unsigned long keysym);

    Display* display_;
    std::optional<std::vector<int>> spareKeys_;
    std::map<int, Binding> bindings_; // key code -> character
    std::uint64_t uses_ = 0;
};
