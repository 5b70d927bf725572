#pragma once

// A clickable area of the recording window (the bar's buttons, the switcher's rows): its child
// widgets on a rounded plate that shows under the pointer (the text colour at 10 %). A button to
// a screen reader (by its accessible name), it takes no keyboard focus; a left click anywhere on
// it emits clicked().

#include <QAbstractButton>
#include <functional>

class HoverPlate : public QAbstractButton {
    Q_OBJECT
public:
    explicit HoverPlate(qreal cornerRadius, QWidget* parent = nullptr);

    // Whether the pointer may light the plate now (asked on every entry); always when unset.
    void setHoverAllowed(std::function<bool()> allowed) { hoverAllowed_ = std::move(allowed); }
    bool isHovered() const { return hovered_; }
    // The plate lit from outside as well (the switcher's keyboard row).
    void setHighlighted(bool highlighted);
    bool isLit() const { return hovered_ || highlighted_; }
    // Sets the pointer state as entering or leaving does.
    void setHovered(bool hovered);

    QSize sizeHint() const override;
    // As small as its content can be (a text that elides).
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void hoverChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    qreal cornerRadius_;
    std::function<bool()> hoverAllowed_;
    bool hovered_ = false;
    bool highlighted_ = false;
};
