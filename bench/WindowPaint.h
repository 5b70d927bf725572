#pragma once

// What the window benchmarks share: the time from asking for a window until it has painted
// (and, optionally, until a condition holds).

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace WindowPaint {

// Waits until the window has been painted once.
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(QWidget& window) { window.installEventFilter(this); }
    bool painted() const { return painted_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted_ = true;
        }
        return false;
    }

private:
    bool painted_ = false;
};

// Milliseconds from calling `open` until the window has painted and `done` holds (10 s at most).
inline double openUntilPainted(
    const std::function<std::unique_ptr<QWidget>()>& open,
    const std::function<bool()>& done = [] { return true; }) {
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QWidget> window = open();
    FirstPaint paint(*window);
    if (!window->isVisible()) {
        window->show();
    }
    while ((!paint.painted() || !done()) && timer.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    window.reset();
    QApplication::processEvents();
    return elapsed;
}

} // namespace WindowPaint
