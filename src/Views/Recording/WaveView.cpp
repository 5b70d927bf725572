/*
 * Draws the wave and keeps it moving. The recorder's and the state's signals change little by
 * themselves: they store or drop levels and ask for a repaint, while the clock's tick asks for one
 * as long as something moves. The painting does the real work: it turns the current values into
 * target bars, hands them to the animation and draws what the animation shows for that moment. The
 * times given to the animation all come from one running timer, so they can be compared with each
 * other.
 */
#include "Views/Recording/WaveView.h"

#include "App/WhisperState.h"
#include "Audio/Recorder.h"
#include "Views/Kit/KitColors.h"

#include <QPainter>
#include <algorithm>
#include <span>

namespace {

constexpr int chunkSpacing = 1;
constexpr int rowSpacing = 8;

// The result is a view into the caller's vector, not a copy, so that vector must stay alive and
// unchanged while the span is used. Of 250 steps the first 50 are skipped; with fewer than 200 the
// whole list is kept.
std::span<const EnergyChunk> latestChunks(const std::vector<EnergyChunk>& chunks) {
    const std::size_t kept = std::min(chunks.size(), WaveValues::chunkCount);
    return std::span(chunks).last(kept);
}

// Zero for an empty stream, which then takes no height in the overlay.
double rowHeight(std::span<const EnergyChunk> chunks) {
    double height = 0;
    for (const EnergyChunk& chunk : chunks) {
        height = std::max(height, WaveValues::chunkHeight(chunk));
    }
    return height;
}

} // namespace

WaveView::WaveView(Recorder& recorder, WhisperState& whisperState, QWidget* parent)
    : QWidget(parent), recorder_(recorder), whisperState_(whisperState) {
    setFixedHeight(WaveValues::height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Must run before the first paint or tick, since the elapsed time of a timer that was not
    // started is undefined.
    elapsed_.start();
    clock_.setTimerType(Qt::PreciseTimer);
    // Integer division: 1000 / 75 gives 13 ms.
    clock_.setInterval(1000 / WaveValues::ticksPerSecond);
    connect(&clock_, &QTimer::timeout, this, &WaveView::tick);
    // Levels are stored in whatever state they arrive, but they are drawn only while recording, so
    // other states need no repaint for them.
    connect(&recorder_, &Recorder::reducedSamplesChanged, this, [this] {
        values_.takeLevels(recorder_.reducedSamples());
        if (whisperState_.currentState() == RecordingState::recording) {
            update();
        }
    });
    for (const auto changed :
         {&Recorder::microphoneEnergyChunksChanged, &Recorder::systemEnergyChunksChanged}) {
        connect(&recorder_, changed, this, [this] {
            if (whisperState_.showDebugWave()) {
                update();
            }
        });
    }
    connect(&whisperState_, &WhisperState::showDebugWaveChanged, this, [this] { update(); });
    connect(&whisperState_, &WhisperState::currentStateChanged, this, [this](RecordingState state) {
        if (state != RecordingState::recording) {
            values_.forgetLevels();
        }
        update();
    });
    connect(&whisperState_, &WhisperState::activeTranscribeProgressChanged, this, [this] { update(); });
}

void WaveView::setTransparentBackground(bool transparent) {
    if (transparent != transparentBackground_) {
        transparentBackground_ = transparent;
        update();
    }
}

QSize WaveView::sizeHint() const {
    // 100 bars of 2 + 2 pixels: 400 by 80, one gap more than the 398 pixels the bars cover.
    return {WaveValues::totalCount * (WaveValues::barWidth + WaveValues::barSpacing), WaveValues::height};
}

void WaveView::tick() {
    // The phase must be advanced first: with the operands swapped, an easing bar would
    // short-circuit the call and the sine wave would stand still meanwhile.
    if (values_.advancePhase(whisperState_.currentState()) || animation_.isAnimating(elapsed_.elapsed())) {
        update();
    }
}

void WaveView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    clock_.start();
}

void WaveView::hideEvent(QHideEvent* event) {
    clock_.stop();
    QWidget::hideEvent(event);
}

std::vector<WaveBar> WaveView::targetBars() const {
    const RecordingState state = whisperState_.currentState();
    const std::vector<int> values = values_.values(state);
    const int progress = whisperState_.activeTranscribeProgress();
    std::vector<WaveBar> bars;
    bars.reserve(values.size());
    for (int index = 0; index < static_cast<int>(values.size()); ++index) {
        // The brightness depends on the finished height, so the height is worked out first.
        const double height = WaveValues::barHeight(index, values[static_cast<std::size_t>(index)]);
        bars.push_back({height, WaveValues::barOpacity(index, height, state, progress)});
    }
    return bars;
}

void WaveView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!transparentBackground_) {
        painter.fillRect(rect(), KitColors::textAt(palette(), 0.03));
    }
    const std::int64_t now = elapsed_.elapsed();
    // Targets go in before the bars are read, both with the same time, so this frame already
    // starts from the newest values.
    animation_.setTargets(targetBars(), now);
    const std::vector<WaveBar> bars = animation_.shown(now);
    const int count = static_cast<int>(bars.size());
    const int step = WaveValues::barWidth + WaveValues::barSpacing;
    // The last bar has no gap after it: 100 bars take 398 pixels and start at 51 in a width of
    // 500. In a narrower widget the start is negative and both ends are cut off equally.
    const double left = (width() - (count * step - WaveValues::barSpacing)) / 2.0;
    const double middle = height() / 2.0;
    QColor color = palette().color(QPalette::WindowText);
    for (int index = 0; index < count; ++index) {
        const WaveBar& bar = bars[static_cast<std::size_t>(index)];
        color.setAlphaF(static_cast<float>(std::clamp(bar.opacity, 0.0, 1.0)));
        painter.fillRect(
            QRectF(left + index * step, middle - bar.height / 2, WaveValues::barWidth, bar.height), color);
    }
    if (whisperState_.showDebugWave()) {
        paintEnergySteps(painter);
    }
}

// Two rows centred over the bars, the system stream's above the microphone's, each bar standing
// on its row's foot.
void WaveView::paintEnergySteps(QPainter& painter) const {
    const std::span<const EnergyChunk> rows[] = {latestChunks(recorder_.systemEnergyChunks()),
                                                 latestChunks(recorder_.microphoneEnergyChunks())};
    const double heights[] = {rowHeight(rows[0]), rowHeight(rows[1])};
    // Starts at the top edge of the two rows taken together; each row then adds its own height to
    // reach its foot. With heights 20 and 30 in 80 pixels: 11, then a foot at 31, the gap to 39,
    // and a foot at 69, which leaves 11 below.
    double foot = (height() - (heights[0] + rowSpacing + heights[1])) / 2.0;
    const int step = WaveValues::barWidth + chunkSpacing;
    for (int row = 0; row < 2; ++row) {
        foot += heights[row];
        const auto count = static_cast<int>(rows[row].size());
        // Each row is centred by its own count, so streams of different length do not share a left
        // edge. 200 steps take 200 * 3 - 1 = 599 pixels.
        const double left = (width() - (count * step - chunkSpacing)) / 2.0;
        for (int index = 0; index < count; ++index) {
            const EnergyChunk& chunk = rows[row][static_cast<std::size_t>(index)];
            const double chunkHeight = WaveValues::chunkHeight(chunk);
            painter.fillRect(
                QRectF(left + index * step, foot - chunkHeight, WaveValues::barWidth, chunkHeight),
                WaveValues::chunkColor(chunk));
        }
        foot += rowSpacing;
    }
}
