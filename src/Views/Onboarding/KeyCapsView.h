#pragma once

// A row of raised keyboard keys, one per label ("Ctrl", "Alt", "Space"), dark with white labels
// in every theme, with a short pulse that makes the row grow a little and settle back. The pulse
// belongs to the view: it stops when the view goes. Main thread.

#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

class KeyCapsView : public QWidget {
    Q_OBJECT
public:
    explicit KeyCapsView(QStringList labels, QWidget* parent = nullptr);

    const QStringList& labels() const { return labels_; }
    qreal scale() const { return scale_; }
    void pulse();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int capHeight = 60;
    static constexpr int gap = 10;
    static constexpr qreal largest = 1.05;
    int capWidth(const QString& label) const;
    QSize capsSize() const;

    QStringList labels_;
    qreal scale_ = 1.0;
    QVariantAnimation animation_;
};
