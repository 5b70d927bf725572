#pragma once

// One tile of the create-mode sheet: the template's symbol on a small badge and its name in
// bold on one line (cut with an ellipsis when too long), on a faint rounded background. The
// selected tile has a full border in the text colour, a tile under the pointer a half one; the
// border fades between them. A click reports the template; it does not select by itself.

#include "Modes/Mode.h"

#include <QAbstractButton>
#include <QVariantAnimation>

class ModeTemplateButton : public QAbstractButton {
    Q_OBJECT
public:
    ModeTemplateButton(Mode mode, bool isSelected, QWidget* parent = nullptr);

    const Mode& mode() const { return mode_; }
    const QString& icon() const { return icon_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool isSelected);
    bool isHovered() const { return hovered_; }
    // Where the border's opacity is heading (the animation may still be on its way).
    qreal borderOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void templateClicked(const Mode& mode);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void fadeBorder();
    QFont nameFont() const;

    Mode mode_;
    QString icon_;
    bool selected_;
    bool hovered_ = false;
    qreal shownOpacity_;
    QVariantAnimation fade_;
};
