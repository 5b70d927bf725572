#pragma once

// Lets an alert that appeared without taking the keyboard focus (so that a dictation's text still
// lands where the user was typing) take it once the user clicks into it: Return and Esc then
// answer the alert, not the window behind it. A child of the alert; main thread only.

#include <QObject>

class QWidget;

class AlertKeyboardFocus final : public QObject {
public:
    explicit AlertKeyboardFocus(QWidget& alert);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeFocus();

    QWidget& alert_;
};
