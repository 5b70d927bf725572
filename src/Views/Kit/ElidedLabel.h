#pragma once

// A one-line text that, when it does not fit, loses part of itself to an ellipsis: by default its
// middle (a path keeps its start and its last folder). The whole text is the tooltip. Plain text.

#include <QLabel>

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    void setElideMode(Qt::TextElideMode mode);
    const QString& fullText() const { return fullText_; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString fullText_;
    Qt::TextElideMode mode_ = Qt::ElideMiddle;
};
