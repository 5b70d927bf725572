#pragma once

// The badge over the level wave that tells that copied or selected text goes to the language
// model with this dictation: a viewfinder symbol on a faint rounded plate; when the pointer rests
// on it, "Clipboard text found" appears beside the symbol 0.35 s later and goes at once when the
// pointer leaves. Its tooltip reads "Selected text included in context".

#include <QTimer>
#include <QWidget>

class ClipboardIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ClipboardIndicator(QWidget* parent = nullptr);

    bool isHovered() const { return hovered_; }
    bool showsWords() const { return showsWords_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    static constexpr int symbolSize = 14;
    void setWordsShown(bool shown);

    bool hovered_ = false;
    bool showsWords_ = false;
    QTimer wordsDelay_;
};
