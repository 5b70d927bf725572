#pragma once

// The level wave: thin vertical bars, 80 pixels high, that follow the microphone while
// recording (the last levels stay until new ones come) and show a sine wave otherwise, moving
// while a model loads or the recording is transcribed (the bars left of the progress brighter). A
// bar whose brightness changes eases to its new look over 0.2 s. While the dictation state asks
// for it, the recorder's energy steps of both streams lie over the bars. Its clock ticks 75 times
// a second only while the wave is visible, and repaints only when the phase moved or a bar is
// still moving.

#include "Views/Recording/WaveBarAnimation.h"
#include "Views/Recording/WaveValues.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QPainter;
class Recorder;
class WhisperState;

class WaveView : public QWidget {
    Q_OBJECT
public:
    WaveView(Recorder& recorder, WhisperState& whisperState, QWidget* parent = nullptr);

    // Without background the window's own shows through (modes with live text).
    void setTransparentBackground(bool transparent);
    bool isClockRunning() const { return clock_.isActive(); }
    WaveValues& values() { return values_; }
    // What the bars show now, as last painted.
    std::vector<WaveBar> shownBars() const { return animation_.shown(elapsed_.elapsed()); }
    bool isAnimating() const { return animation_.isAnimating(elapsed_.elapsed()); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tick();
    std::vector<WaveBar> targetBars() const;
    void paintEnergySteps(QPainter& painter) const;

    Recorder& recorder_;
    WhisperState& whisperState_;
    WaveValues values_;
    WaveBarAnimation animation_;
    QElapsedTimer elapsed_;
    bool transparentBackground_ = false;
    QTimer clock_;
};
