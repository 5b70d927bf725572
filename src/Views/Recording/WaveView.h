#pragma once

// The level wave: thin vertical bars, 80 pixels high, that follow the microphone while
// recording and show a sine wave otherwise, moving while a model loads or the recording is
// transcribed (the bars left of the progress brighter). Its clock ticks 75 times a second only
// while the wave is visible, and repaints only when the phase moved.

#include "Views/Recording/WaveValues.h"

#include <QTimer>
#include <QWidget>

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

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tick();

    Recorder& recorder_;
    WhisperState& whisperState_;
    WaveValues values_;
    bool transparentBackground_ = false;
    QTimer clock_;
};
