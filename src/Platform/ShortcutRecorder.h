#pragma once

// Records one key combination for a named shortcut of the registry, as a shortcut recorder view
// receives it: the view hands over each key press while it records, and the recorder decides.
// Modifier keys alone are waited past; Escape alone cancels; Backspace or Delete alone clears
// the shortcut. A combination needs Ctrl, Alt or Super (a function key may stand alone), must
// not be one of the other shortcuts, and must be free on the system: one that another program
// (the window manager among them) holds is refused with the reason, and the stored shortcut
// stays as it was. Main thread.

#include "Platform/ShortcutRegistry.h"

#include <QString>
#include <optional>
#include <vector>

struct ShortcutKeyPress {
    int qtKey = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers;
    quint32 nativeKeyCode = 0; // 0 when the platform gives none
};

class ShortcutRecorder {
public:
    enum class Outcome { waiting, cancelled, cleared, refused, recorded };
    struct Result {
        Outcome outcome = Outcome::waiting;
        QString message; // for refused: why, as a sentence for the user
    };
    struct OtherShortcut {
        QString name;
        QString title;
    };

    ShortcutRecorder(ShortcutRegistry& registry, QString name, std::vector<OtherShortcut> others);

    Result keyPressed(const ShortcutKeyPress& press);

    // The combination a key press stands for; none for a modifier key or a key without a place
    // on the US keyboard.
    std::optional<KeyCombination> combinationFor(const ShortcutKeyPress& press) const;

private:
    Result refused(const QString& message) const { return {Outcome::refused, message}; }

    ShortcutRegistry& registry_;
    QString name_;
    std::vector<OtherShortcut> others_;
};
