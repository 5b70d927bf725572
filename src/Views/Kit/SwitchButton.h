#pragma once

// An on/off switch without a label of its own (the row's text is its label; give it the same
// text as accessible name). Checkable button: toggled() reports the user's change; setChecked()
// from code is quiet when called inside a QSignalBlocker. Colours from the palette: the accent
// when on, a faint track when off, dimmed while disabled.

#include <QAbstractButton>

class SwitchButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchButton(const QString& accessibleName, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {38, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
