#pragma once

// A plain-text label that wraps between words and, where a word is longer than the line (a
// folder path, an address), inside the word, so that no text widens its row or is cut: it is
// as high as its lines at the width it is given. Alignment and colours are the label's own.

#include <QLabel>

class QTextLayout;

class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappingLabel(const QString& text = {}, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out in lines of `width` (no limit when negative); the size of the lines.
    QSizeF layOut(QTextLayout& layout, qreal width) const;
};
