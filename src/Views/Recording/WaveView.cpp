#include "Views/Recording/WaveView.h"

#include "App/WhisperState.h"
#include "Audio/Recorder.h"
#include "Views/Kit/KitColors.h"

#include <QPainter>

WaveView::WaveView(Recorder& recorder, WhisperState& whisperState, QWidget* parent)
    : QWidget(parent), recorder_(recorder), whisperState_(whisperState) {
    setFixedHeight(WaveValues::height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    clock_.setTimerType(Qt::PreciseTimer);
    clock_.setInterval(1000 / WaveValues::ticksPerSecond);
    connect(&clock_, &QTimer::timeout, this, &WaveView::tick);
    connect(&recorder_, &Recorder::reducedSamplesChanged, this, [this] {
        if (whisperState_.currentState() == RecordingState::recording) {
            update();
        }
    });
    connect(&whisperState_, &WhisperState::currentStateChanged, this, [this] { update(); });
    connect(&whisperState_, &WhisperState::activeTranscribeProgressChanged, this, [this] { update(); });
}

void WaveView::setTransparentBackground(bool transparent) {
    if (transparent != transparentBackground_) {
        transparentBackground_ = transparent;
        update();
    }
}

QSize WaveView::sizeHint() const {
    return {WaveValues::totalCount * (WaveValues::barWidth + WaveValues::barSpacing), WaveValues::height};
}

void WaveView::tick() {
    if (values_.advancePhase(whisperState_.currentState())) {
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

void WaveView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!transparentBackground_) {
        painter.fillRect(rect(), KitColors::textAt(palette(), 0.03));
    }
    const RecordingState state = whisperState_.currentState();
    const std::vector<int> values = values_.values(state, recorder_.reducedSamples());
    const int count = static_cast<int>(values.size());
    const int step = WaveValues::barWidth + WaveValues::barSpacing;
    const double left = (width() - (count * step - WaveValues::barSpacing)) / 2.0;
    const double middle = height() / 2.0;
    QColor bar = palette().color(QPalette::WindowText);
    const int progress = whisperState_.activeTranscribeProgress();
    for (int index = 0; index < count; ++index) {
        const double barHeight = WaveValues::barHeight(index, values[static_cast<std::size_t>(index)]);
        bar.setAlphaF(
            static_cast<float>(std::min(1.0, WaveValues::barOpacity(index, barHeight, state, progress))));
        painter.fillRect(QRectF(left + index * step, middle - barHeight / 2, WaveValues::barWidth, barHeight),
                         bar);
    }
}
