#pragma once

// The chevron that leads back from a sub-page, on a light rounded background while the pointer
// is over it. It takes no keyboard focus; clicked() is the way back.

#include <QAbstractButton>

class BackButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit BackButton(QWidget* parent = nullptr);

    bool isHovered() const { return hovered_; }
    QSize sizeHint() const override { return {20 + 20, 20 + 12}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};
