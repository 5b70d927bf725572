#pragma once

// A key cap: a short text such as a shortcut or a key sign in a 12-pixel font on a faint
// rounded plate (the text colour at 10 %), wherever the recording window tells which key to
// press. A clickable one emits clicked().

#include <QWidget>

class KeyCap : public QWidget {
    Q_OBJECT
public:
    explicit KeyCap(const QString& label = {}, QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    void setLabel(const QString& label);
    // Clickable caps show a pointing hand and emit clicked() on a left click.
    void setClickable(bool clickable);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static constexpr int horizontalPadding = 6;
    static constexpr int verticalPadding = 2;
    QString label_;
    bool clickable_ = false;
};
