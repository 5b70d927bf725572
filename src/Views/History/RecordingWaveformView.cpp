/*
 * Reads a recording's peaks on a pool thread and draws them as bars, which also serve for hovering
 * and seeking. A new file or a settled width leads to loadHeights(), which starts a read and posts
 * the heights back through MainQueue. Each read carries the value of generation_ at its start, and
 * a result whose number is outdated is dropped. The widget's width follows from the number of
 * bars, so it changes only when a result arrives or clear() is called.
 */
#include "Views/History/RecordingWaveformView.h"

#include "Core/WaveformPeaks.h"
#include "Foundation/Logging.h"
#include "Platform/MainQueue.h"
#include "Views/History/WaveformBars.h"
#include "Views/Kit/KitColors.h"

#include <QMouseEvent>
#include <QPainter>

RecordingWaveformView::RecordingWaveformView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(int(WaveformBars::maxWaveHeight));
    setAccessibleName(QStringLiteral("Waveform"));
    // One thread, so reads run one after another and never in parallel.
    pool_.setMaxThreadCount(1);
    redrawTimer_.setSingleShot(true);
    redrawTimer_.setInterval(int(WaveformBars::redrawDelaySeconds * 1000));
    connect(&redrawTimer_, &QTimer::timeout, this, &RecordingWaveformView::loadHeights);
}

RecordingWaveformView::~RecordingWaveformView() {
    // A running read still uses this object to post its result, so the members must outlive it.
    pool_.waitForDone();
}

QSize RecordingWaveformView::sizeHint() const {
    return {int(heights_.size()) * WaveformBars::slotWidth, int(WaveformBars::maxWaveHeight)};
}

void RecordingWaveformView::setRecording(const Recording& recording) {
    const bool newFile = recording.audioURL != audioURL_;
    audioURL_ = recording.audioURL;
    durationMilliseconds_ = recording.metadata.duration;
    // The same file is read again only while there are no bars, for example after a failed read.
    // Otherwise the new duration alone matters, and a repaint is enough.
    if (newFile || heights_.empty()) {
        // The read below already uses the current width, so a pending one would only repeat it.
        redrawTimer_.stop();
        loadHeights();
    }
    update();
}

void RecordingWaveformView::clear() {
    // Outdates a read in progress; otherwise its bars would appear after the view was emptied.
    ++generation_;
    redrawTimer_.stop();
    audioURL_.clear();
    durationMilliseconds_ = 0;
    heights_.clear();
    hovered_.reset();
    setFixedWidth(0);
    updateGeometry();
    update();
}

void RecordingWaveformView::setPlaybackTime(double seconds) {
    playbackTime_ = seconds;
    update();
}

void RecordingWaveformView::setAvailableWidth(double width) {
    if (width != availableWidth_) {
        availableWidth_ = width;
        // Starting a running timer begins its delay again, so a burst of changes leads to one
        // read.
        redrawTimer_.start();
    }
}

void RecordingWaveformView::loadHeights() {
    if (audioURL_.isEmpty()) {
        return;
    }
    // The worker gets copies of the number, the count and the path, so later changes to the
    // members don't affect a read that has begun.
    const int generation = ++generation_;
    ++readsStarted_;
    const int count = WaveformBars::segmentCount(availableWidth_);
    pool_.start([this, generation, count, path = audioURL_] {
        std::vector<int> heights;
        // With no room for bars the file isn't opened. This case and a failed read both post an
        // empty list, which makes the widget 0 wide and still emits heightsLoaded().
        if (count > 0) {
            const auto peaks = loadWaveformPeaks(path, count);
            if (peaks) {
                heights = WaveformBars::storedHeights(peaks.value());
            } else {
                logError(QStringLiteral("Error reading the audio file: ") + peaks.error());
            }
        }
        MainQueue::async(this, [this, generation, heights = std::move(heights)]() mutable {
            if (generation != generation_) {
                return;
            }
            heights_ = std::move(heights);
            // At the initial width of 550 there are 110 bars, which take 330 pixels.
            setFixedWidth(int(heights_.size()) * WaveformBars::slotWidth);
            updateGeometry();
            update();
            Q_EMIT heightsLoaded();
        });
    });
}

double RecordingWaveformView::secondsPerBar() const {
    return WaveformBars::secondsPerBar(durationMilliseconds_, heights_.size());
}

std::optional<size_t> RecordingWaveformView::barAt(const QPoint& point) const {
    // A negative x has to be refused before the division, as -1 / 3 is 0 and would hit the first
    // bar.
    if (point.x() < 0 || point.y() < 0 || point.y() >= height()) {
        return std::nullopt;
    }
    // The gap belongs to the bar on its left: x from 0 to 2 is bar 0, x = 3 is bar 1.
    const auto bar = size_t(point.x() / WaveformBars::slotWidth);
    return bar < heights_.size() ? std::optional<size_t>(bar) : std::nullopt;
}

void RecordingWaveformView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor scheme = palette().color(QPalette::WindowText);
    const QColor orange(255, 149, 0);
    const qint64 playing = WaveformBars::playbackBarIndex(playbackTime_, secondsPerBar());
    const double middle = height() / 2.0;
    for (size_t bar = 0; bar < heights_.size(); ++bar) {
        const auto look = WaveformBars::barLook(bar, heights_[bar], playing, hovered_);
        QColor color = look.color == WaveformBars::BarColor::hovered ? orange : scheme;
        color.setAlphaF(float(look.opacity));
        // A negative peak can give a height below 0, which would turn the rectangle inside out.
        const double barHeight = std::max(0, look.height);
        painter.fillRect(QRectF(double(bar) * WaveformBars::slotWidth, middle - barHeight / 2,
                                WaveformBars::waveWidth, barHeight),
                         color);
    }
}

void RecordingWaveformView::mouseMoveEvent(QMouseEvent* event) {
    const auto bar = barAt(event->position().toPoint());
    if (bar != hovered_) {
        hovered_ = bar;
        update();
    }
}

void RecordingWaveformView::leaveEvent(QEvent*) {
    hovered_.reset();
    update();
}

void RecordingWaveformView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (const auto bar = barAt(event->position().toPoint())) {
        Q_EMIT seekRequested(WaveformBars::seekTime(*bar, secondsPerBar()));
    }
}
