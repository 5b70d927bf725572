#pragma once

// The application's text field and text editor: a TextView whose height follows its text. An
// editable one looks like an input box (padded, on the base colour, a thin rounded border and
// an accent focus ring that fades in when it gains the focus; a click anywhere in the box puts
// the caret at the nearest text); a read-only one looks like plain text that may be selectable. With a line
// limit it stops growing at that many lines; editable and scrollable it takes the height it is given and
// scrolls inside. Only the text itself decides the size, never its placeholder. Main thread.
//
// The text is bound like the owner's state: setText() shows a new text without reporting it back,
// and textEdited() reports each change the user makes.

#include "Views/Kit/TextView.h"

#include <QWidget>
#include <optional>

class QVariantAnimation;

struct ResizingTextViewOptions {
    std::optional<QString> placeholder = std::nullopt;
    bool isEditable = true;
    bool isScrollable = false;
    bool isSelectable = true;
    std::optional<int> lineLimit = std::nullopt; // none: no limit
    std::optional<QFont> font = std::nullopt;    // none: the body font
    bool canHaveNewLineCharacters = true;
    bool hasGreedyWidth = true;
};

class ResizingTextView : public QWidget {
    Q_OBJECT
public:
    explicit ResizingTextView(ResizingTextViewOptions options, QWidget* parent = nullptr);
    ~ResizingTextView() override;

    QString text() const { return editor_->text(); }
    void setText(const QString& text) { editor_->setText(text); }
    TextView* editor() const { return editor_; }
    const ResizingTextViewOptions& options() const { return options_; }
    // Whether the focus ring is shown (fully or fading in).
    bool isFocused() const { return focused_; }
    qreal focusRingOpacity() const { return ringOpacity_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Space around the text inside the box.
    static constexpr int horizontalPadding = 9;
    static constexpr int verticalPadding = 8;
    static constexpr int bottomSpaceForNewLines = 20;
    static constexpr int ringMargin = 2;

Q_SIGNALS:
    void textEdited(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void focusChanged(bool focused);
    int lineCount() const;
    QMargins padding() const;

    ResizingTextViewOptions options_;
    TextView* editor_;
    bool focused_ = false;
    qreal ringOpacity_ = 0;
    qreal ringScale_ = 1.03;
    QVariantAnimation* ringAnimation_;
};
