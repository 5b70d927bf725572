#pragma once

// The rules of the dictation page: the key caps of the stored dictation shortcut, and the texts
// that change once a dictation has started.

#include "Platform/KeyCombination.h"

#include <QString>
#include <QStringList>
#include <optional>

class DictationPageState {
public:
    // One cap per modifier (Ctrl, Alt, Shift, Super, in that order), then the key; none without
    // a shortcut.
    static QStringList keyCaps(const std::optional<KeyCombination>& shortcut);

    bool showStop() const { return showStop_; }
    void recordingStarted() { showStop_ = true; }
    QString title() const;
    QString instruction(bool hasShortcut) const;

private:
    bool showStop_ = false;
};
