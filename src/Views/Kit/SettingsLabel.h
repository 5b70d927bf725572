#pragma once

// One row of the settings window's sidebar: a small rounded square with the tab's symbol, the
// tab's name, and, for a row that opens a window of its own instead of a page, an arrow at the
// trailing end. The square is dark with a light symbol in a light theme and the other way round
// in a dark one. A page row is checkable (the selected page); the window row is not.

#include <QAbstractButton>

class SettingsLabel : public QAbstractButton {
    Q_OBJECT
public:
    SettingsLabel(const QString& name, const QString& symbol, bool opensWindow, QWidget* parent = nullptr);

    bool opensWindow() const { return opensWindow_; }
    const QString& symbol() const { return symbol_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont nameFont() const;

    QString symbol_;
    bool opensWindow_;
    bool hovered_ = false;
};
