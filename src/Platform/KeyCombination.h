#pragma once

// A key combination as it is stored: the virtual key code of a key position on the US (ANSI)
// keyboard and a modifier mask (Command 0x100, Shift 0x200, Option 0x800, Control 0x1000). On
// this platform Option is Alt and Command is Super; the stored numbers are the same everywhere.

#include <QString>
#include <optional>

struct KeyCombination {
    static constexpr int commandMask = 0x100;
    static constexpr int shiftMask = 0x200;
    static constexpr int optionMask = 0x800;
    static constexpr int controlMask = 0x1000;
    static constexpr int allModifiersMask = commandMask | shiftMask | optionMask | controlMask;

    int carbonKeyCode = 0;
    int carbonModifiers = 0;

    bool operator==(const KeyCombination&) const = default;

    // The stored form: {"carbonKeyCode":49,"carbonModifiers":2048}.
    QString toJsonText() const;
    // Nothing for text that is not such an object, or whose members are not integers.
    static std::optional<KeyCombination> fromJsonText(const QString& text);

    // The text shown for the combination: Ctrl, Alt, Shift and Super joined with "+", then the
    // key ("Space", "⎋" for Escape, the upper-case letter, "Up", "Return", ...).
    QString displayText() const;
    // The name shown for a key position alone.
    static QString keyName(int carbonKeyCode);
};
