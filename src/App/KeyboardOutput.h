#pragma once

// Puts text into the focused application with synthetic key events: the paste shortcut
// (Control with the key that types "v" in the current layout) or the text itself, key by key.
// Keys are key positions of the US keyboard (KeySink); the typing table says which key and
// whether Shift types a character on the US layout, so on another layout the application gets
// what that layout puts on those keys. Every other character (accented letters, other scripts,
// emoji, the tab, the grave accent and the tilde) is typed code point by code point through a
// spare key bound to it for the moment (KeySink::postCharacterKey()); the keyboard gets its layout
// back a while after the last typing ends. Control characters other than the tab and the line
// feed are skipped. Modifiers the user still holds are let go of first, so that they do not turn
// the keys into other shortcuts; the paste shortcut presses them again right after its four
// events.
//
// postShortcut() posts on the caller's thread. typeText() returns at once and types on a
// thread of its own, 5 ms after every event; two typings started together interleave. The
// character keys are the sink's: typings through another output on the same sink would have them
// put back under them, so one output serves each sink.

#include "Platform/KeySink.h"
#include "Platform/KeyboardLayout.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

struct KeyCharacter {
    quint16 keyCode = 0;
    bool needsShift = false;

    bool operator==(const KeyCharacter&) const = default;
};

class KeyboardOutput {
public:
    static constexpr int eventDelayMs = 5;
    // How long the keys bound to characters stay bound after the last typing: the application
    // reads a key through the keyboard mapping it fetches when it sees the binding.
    static constexpr int characterKeysPutBackDelayMs = 500;
    static constexpr quint16 shiftKeyCode = 56;
    static constexpr quint16 controlKeyCode = 59;
    static constexpr quint16 usVKeyCode = 9;
    static constexpr quint16 usCKeyCode = 8;
    static inline const QString qwertyCommandLayoutName = QStringLiteral("Dvorak – QWERTY ⌘");

    KeyboardOutput(std::shared_ptr<KeySink> sink, std::shared_ptr<KeyboardLayout> layout);

    // `character` is one user-perceived character.
    static std::optional<KeyCharacter> keyCharacter(const QString& character);

    // What each key position types in the current layout, from key code 0 to 128; a text typed by
    // several keys maps to the highest of them.
    QHash<QString, quint16> layoutKeyCodes() const;

    // The key that types "v" in the current layout, for the paste shortcut.
    quint16 pasteKeyCode() const;
    void postCopyShortcut() const;
    // Control with `keyCode`, alone: held modifiers are let go of around it.
    void postShortcut(quint16 keyCode) const;
    void typeText(const QString& text) const;

    std::optional<QString> currentKeyboardLayoutName() const;

private:
    std::shared_ptr<KeySink> sink_;
    std::shared_ptr<KeyboardLayout> layout_;
    // The typings under way; the last to end puts the character keys back.
    struct Typings;
    std::shared_ptr<Typings> typings_;
};
