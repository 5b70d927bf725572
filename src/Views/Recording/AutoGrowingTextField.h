#pragma once

// A plain-text field whose size hint can follow its text: while the owner has set `editing`, it
// reports the height of the text as laid out at the field's width (never more than 175 pixels),
// so that a layout grows the field line by line; otherwise it reports the size the owner stored
// in `lastIntrinsicSize`. The field never sets either itself. Every change of the text and every
// resize ask the layout for the size again. Main thread.

#include <QSize>
#include <QTextEdit>

class AutoGrowingTextField : public QTextEdit {
    Q_OBJECT
public:
    static constexpr int heightCap = 175;

    explicit AutoGrowingTextField(QWidget* parent = nullptr);

    // Kept for the owner; the measured height is capped at heightCap whatever this holds.
    int maximumTextHeight() const { return maximumTextHeight_; }
    void setMaximumTextHeight(int height) { maximumTextHeight_ = height; }
    bool editing() const { return editing_; }
    void setEditing(bool editing);
    QSize lastIntrinsicSize() const { return lastIntrinsicSize_; }
    void setLastIntrinsicSize(QSize size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The height the laid-out text takes with the field's frame; 0 for an empty text.
    int usedTextHeight() const;

    int maximumTextHeight_ = 100;
    bool editing_ = false;
    QSize lastIntrinsicSize_{0, 0};
};
