#pragma once

// The small "Saved" badge a page shows after a save succeeded: showSaved() fades it in and it
// fades out by itself a few seconds later (each showing restarts the wait). Hidden, it keeps its
// place in the layout. Its timer belongs to the badge, so nothing fires after it is gone. Show it
// only after the write succeeded.

#include <QTimer>
#include <QWidget>
#include <chrono>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

class SavedIndicator : public QWidget {
    Q_OBJECT
public:
    explicit SavedIndicator(QWidget* parent = nullptr,
                            std::chrono::milliseconds hideAfter = std::chrono::milliseconds(3000));

    bool isShown() const { return shown_; }
    void showSaved();
    void hideSaved();

Q_SIGNALS:
    void shownChanged(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setShown(bool shown);

    bool shown_ = false;
    QTimer hideTimer_;
    QGraphicsOpacityEffect* opacity_;
    QPropertyAnimation* fade_;
};
