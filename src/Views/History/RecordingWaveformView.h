#pragma once

// A recording's waveform: one bar per slice of its audio file, as high as the slice is loud,
// the bars around the playback position emphasised and the one under the pointer in orange. A
// click on a bar asks to seek to the time the bar begins. The file is read on a worker thread:
// at once for a new recording, and once 0.1 s after the last of a burst of width changes.

#include "History/Recording.h"

#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <vector>

class RecordingWaveformView : public QWidget {
    Q_OBJECT
public:
    explicit RecordingWaveformView(QWidget* parent = nullptr);
    ~RecordingWaveformView() override;

    void setRecording(const Recording& recording);
    // No recording: no bars, and nothing read.
    void clear();
    void setPlaybackTime(double seconds);
    // The width the player measured, which decides the number of bars.
    void setAvailableWidth(double width);
    double availableWidth() const { return availableWidth_; }

    const std::vector<int>& heights() const { return heights_; }
    int readsStarted() const { return readsStarted_; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void seekRequested(double seconds);
    // The bars of a read have been shown.
    void heightsLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void loadHeights();
    std::optional<size_t> barAt(const QPoint& point) const;
    double secondsPerBar() const;

    QString audioURL_;
    qint64 durationMilliseconds_ = 0;
    double playbackTime_ = 0;
    double availableWidth_ = 550;
    std::vector<int> heights_;
    std::optional<size_t> hovered_;
    int generation_ = 0;
    int readsStarted_ = 0;
    QTimer redrawTimer_;
    QThreadPool pool_;
};
