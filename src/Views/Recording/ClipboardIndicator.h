#pragma once

// The badge over the level wave that tells that copied or selected text goes to the language
// model with this dictation: a viewfinder symbol on a faint rounded plate. When the pointer
// rests on it, the plate widens to make room for "Clipboard text found", and the words fade in
// beside the symbol after 0.35 s, over 0.35 s; when the pointer leaves they go at once and the
// plate narrows again. Its tooltip reads "Selected text included in context". The animations
// belong to the badge and stop when it is hidden.

#include <QWidget>

class QSequentialAnimationGroup;
class QVariantAnimation;

class ClipboardIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ClipboardIndicator(QWidget* parent = nullptr);

    bool isHovered() const { return hovered_; }
    // Whether the words are visible at all (fading in or shown).
    bool showsWords() const { return wordsOpacity_ > 0; }
    qreal wordsOpacity() const { return wordsOpacity_; }
    // 0 with the symbol alone, 1 with room for the words.
    qreal widening() const { return widening_; }
    bool isAnimating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int wordsDelayMs = 350;
    static constexpr int wordsFadeMs = 350;
    static constexpr int widthChangeMs = 350;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static constexpr int symbolSize = 14;
    void setHovered(bool hovered);

    bool hovered_ = false;
    qreal wordsOpacity_ = 0;
    qreal widening_ = 0;
    QVariantAnimation* widthChange_;
    QVariantAnimation* wordsFade_;
    QSequentialAnimationGroup* wordsAppearance_;
};
