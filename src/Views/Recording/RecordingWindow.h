#pragma once

// The floating recording window: a frameless panel with rounded corners above the other windows,
// made once and then shown and hidden, that hosts the recording view and takes its size from it.
// It never takes the keyboard focus, so the text goes on reaching the application the user is
// typing in; only while the quick mode switcher is open does it hold the keyboard (Alt+digit,
// the arrows, Return and Escape), and it lets go when the switcher closes or the window hides.
// It can be dragged by any point of its background. It stays within the available area of its
// screen whatever its content: it moves up as it grows, and its growing sections (the texts, the
// mode switcher) scroll once the screen is full.

#include "Views/Recording/RecordingView.h"

#include <QTimer>
#include <QWidget>

class RecordingWindow : public QWidget {
    Q_OBJECT
public:
    explicit RecordingWindow(RecordingViewContext context);

    bool showChangeMode() const { return showChangeMode_; }
    RecordingView* view() const { return view_; }
    bool holdsKeyboard() const { return holdsKeyboard_; }
    // Shows the window without activating it, near the top of the screen under the pointer.
    void present();
    // The same within `area` (a screen's available area, in screen coordinates).
    void presentIn(const QRect& area);
    const QRect& area() const { return area_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateKeyboardHold();
    void tryHoldKeyboard();
    void releaseKeyboardHold();
    void keepInsideArea();

    const bool showChangeMode_;
    RecordingView* view_;
    QRect area_;
    bool holdsKeyboard_ = false;
    int holdAttempts_ = 0;
    QTimer holdRetry_;
};
