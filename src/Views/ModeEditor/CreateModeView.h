#pragma once

// The sheet that creates a mode from one of the built-in templates. It never closes itself: it
// reports the chosen template with `submitted` and a dismissal with `hideRequested`, and its
// owner decides whether it goes away.

#include "Modes/Mode.h"

#include <QDialog>

class ModeManager;

class CreateModeView : public QDialog {
    Q_OBJECT
public:
    explicit CreateModeView(ModeManager& modeManager, QWidget* parent = nullptr);

Q_SIGNALS:
    void submitted(const Mode& templateMode);
    void hideRequested();

private:
    ModeManager& modeManager_;
};
