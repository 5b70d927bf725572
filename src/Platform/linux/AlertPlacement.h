#pragma once

// Keeps an alert in view of the application's own windows that stay above the others (the
// recording window): placed clear of them before it shows, moved clear again whenever one of them
// shows, moves or changes its size, and raised above them (staying on top itself) while the
// screen has no room beside them. A child of the alert, so it goes with it; main thread only.

#include <QObject>
#include <QRect>

class QWidget;

class AlertPlacement final : public QObject {
public:
    // The name that marks alerts, which do not count as windows to keep clear of.
    static constexpr const char* alertObjectName = "parlavinettoAlert";

    explicit AlertPlacement(QWidget& alert);

    // Call before the alert is shown, once its contents are set.
    void placeBeforeShowing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The alert's frame: the real one once the window manager has framed it, else an estimate.
    QRect alertFrame() const;
    // Everything the application's on-top windows cover, empty without them.
    QRect coveredArea() const;
    void keepClear();

    QWidget& alert_;
    bool keepClearPending_ = false;
};
