#pragma once

// The question mark at the end of a settings row: a click opens a small popover with the row's
// help text (plain text, wrapped in 300 pixels), a second click or a click elsewhere or Escape
// closes it. The popover opens beside the button, on the side where the screen has room.

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>

class QLabel;

class InfoPopover : public QFrame {
    Q_OBJECT
public:
    InfoPopover(const QString& text, QWidget* anchor);

    QString text() const;
    // Shows the popover next to the anchor, kept on the anchor's screen.
    void present();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* label_;
    QWidget* anchor_;
};

class InfoButtonView : public QAbstractButton {
    Q_OBJECT
public:
    explicit InfoButtonView(const QString& infoText, QWidget* parent = nullptr);

    const QString& infoText() const { return infoText_; }
    // Whether the popover is open.
    bool isShowingInfo() const { return popover_ && popover_->isVisible(); }
    InfoPopover* popover() const { return popover_; }

    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void toggleInfo();

    QString infoText_;
    QPointer<InfoPopover> popover_;
};
