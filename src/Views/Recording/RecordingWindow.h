#pragma once

// The floating recording window: a small frameless panel above the other windows that shows the
// dictation's state and text (the live text while recording), with buttons to stop and to cancel. It never
// takes the keyboard focus, so the text goes on reaching the application the user is typing in. While it asks
// whether to cancel a long recording, Return (the `actionSubmit` shortcut) cancels it and Esc
// (the cancel shortcut) lets it go on, as in any dialog.

#include "Core/NotificationCenter.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>

class ApplicationState;
class WhisperState;

class RecordingWindow : public QWidget {
    Q_OBJECT
public:
    RecordingWindow(WhisperState& whisperState, ApplicationState& applicationState, bool showChangeMode,
                    std::function<void()> onToggle, std::function<void()> onCancel);

    bool showChangeMode() const { return showChangeMode_; }
    // Centres the window on the screen under the mouse and shows it without activating it.
    void present();

private:
    void refresh();
    QString shownText() const;

    WhisperState& whisperState_;
    ApplicationState& applicationState_;
    const bool showChangeMode_;
    QLabel stateLabel_;
    QLabel textLabel_;
    QPushButton toggleButton_;
    QPushButton cancelButton_;
    Observation submitObservation_;
};
