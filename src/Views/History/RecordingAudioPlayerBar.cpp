/*
 * Lays out a waveform row above a row of buttons and turns clicks into signals for the owner to
 * act on. State comes back through the setters: a play click changes nothing here until the owner
 * calls setPlaybackActive(). The playback time and the duration are kept, because the elapsed text
 * needs both and a play request carries the time.
 */
#include "Views/History/RecordingAudioPlayerBar.h"

#include "Core/TimeUtilities.h"
#include "Views/History/DisplayModeSwitch.h"
#include "Views/History/RecordingWaveformView.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/SymbolButton.h"
#include "Views/Kit/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Wide enough for the longest time a recording of up to 99 hours shows.
QLabel* timeLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(12);
    font.setStyleHint(QFont::Monospace);
    label->setFont(font);
    // Measured after the font is set, since the width depends on it. The fixed width keeps the
    // waveform from shifting as the digits change: if the sample text measures 52 pixels the label
    // gets 56, and it never gets less than 44.
    label->setFixedWidth(
        std::max(44, label->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 4));
    return label;
}

// The group keeps its width whatever buttons show in it, so swapping play and pause does not move
// its neighbours. Its layout is a QHBoxLayout, on which the cast in the constructor relies.
QWidget* fixedGroup(int width, QWidget* parent) {
    auto* group = new QWidget(parent);
    group->setFixedWidth(width);
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    return group;
}

} // namespace

RecordingAudioPlayerBar::RecordingAudioPlayerBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(150);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 12, 20, 20);
    outer->setSpacing(0);
    auto* waveRow = new QHBoxLayout;
    waveRow->setContentsMargins(0, 12, 0, 12);
    elapsed_ = timeLabel(this);
    total_ = timeLabel(this);
    waveform_ = new RecordingWaveformView(this);
    waveRow->addStretch();
    waveRow->addWidget(elapsed_);
    waveRow->addWidget(waveform_);
    waveRow->addWidget(total_);
    waveRow->addStretch();
    outer->addLayout(waveRow);

    auto* controls = new QHBoxLayout;
    QWidget* fileGroup = fixedGroup(75, this);
    auto* copy =
        new SymbolButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy to clipboard"), 22, fileGroup);
    auto* reveal =
        new SymbolButton(QStringLiteral("folder"), QStringLiteral("Show in file manager"), 22, fileGroup);
    fileGroup->layout()->addWidget(copy);
    fileGroup->layout()->addWidget(reveal);
    // layout() returns a plain QLayout, which has no addStretch(); the stretch keeps both buttons
    // at the left.
    static_cast<QHBoxLayout*>(fileGroup->layout())->addStretch();
    QWidget* playGroup = fixedGroup(125, this);
    play_ = new SymbolButton(QStringLiteral("play.circle.fill"), QStringLiteral("Play"), 36, playGroup);
    pause_ = new SymbolButton(QStringLiteral("pause.circle.fill"), QStringLiteral("Pause"), 36, playGroup);
    for (SymbolButton* button : {play_, pause_}) {
        button->setToolTip(QString());
        playGroup->layout()->addWidget(button);
    }
    playGroup->layout()->setAlignment(Qt::AlignCenter);
    // Matches the initial `playbackActive_` of false, so the two buttons never start out side by
    // side.
    pause_->hide();
    QWidget* viewGroup = fixedGroup(125, this);
    modeSwitch_ = new DisplayModeSwitch(DisplayModeSwitch::Labels::symbols, viewGroup);
    sidebar_ = new QToolButton(viewGroup);
    sidebar_->setCheckable(true);
    sidebar_->setAutoRaise(true);
    sidebar_->setAccessibleName(QStringLiteral("Details"));
    sidebar_->setIcon(Symbols::icon(QStringLiteral("sidebar.trailing"), palette().color(QPalette::WindowText),
                                    KitColors::textAt(palette(), 0.3), 22));
    sidebar_->setIconSize(QSize(22, 22));
    viewGroup->layout()->addWidget(modeSwitch_);
    viewGroup->layout()->addWidget(sidebar_);
    viewGroup->layout()->setAlignment(Qt::AlignCenter);
    controls->addWidget(fileGroup);
    controls->addStretch();
    controls->addWidget(playGroup);
    controls->addStretch();
    controls->addWidget(viewGroup);
    outer->addLayout(controls);

    connect(copy, &SymbolButton::clicked, this, &RecordingAudioPlayerBar::copyRequested);
    connect(reveal, &SymbolButton::clicked, this, &RecordingAudioPlayerBar::revealRequested);
    // Sends the time last set, so playing resumes where the owner left the position, or starts
    // from 0 if it was never set.
    connect(play_, &SymbolButton::clicked, this, [this] { Q_EMIT playRequested(playbackTime_); });
    connect(pause_, &SymbolButton::clicked, this, &RecordingAudioPlayerBar::pauseRequested);
    connect(waveform_, &RecordingWaveformView::seekRequested, this, &RecordingAudioPlayerBar::seekRequested);
    connect(modeSwitch_, &DisplayModeSwitch::modeChosen, this, &RecordingAudioPlayerBar::displayModeChosen);
    connect(sidebar_, &QToolButton::toggled, this, &RecordingAudioPlayerBar::sidebarToggled);
    // Fills the elapsed label at the start; the total stays blank until a recording is set or
    // cleared.
    setPlaybackTime(0);
}

// Gives the button that applies in the current state, so the result changes with
// setPlaybackActive() and should not be kept.
QAbstractButton* RecordingAudioPlayerBar::playButton() const {
    return playbackActive_ ? pause_ : play_;
}

QString RecordingAudioPlayerBar::elapsedText() const {
    return elapsed_->text();
}
QString RecordingAudioPlayerBar::totalText() const {
    return total_->text();
}

// The duration must be stored before the last call, which formats the elapsed time with it. The
// position itself is kept, not reset: an owner that wants to start from 0 has to set that too.
void RecordingAudioPlayerBar::setRecording(const Recording& recording) {
    durationMilliseconds_ = recording.metadata.duration;
    total_->setText(formatPlaybackTime(durationMilliseconds_));
    waveform_->setRecording(recording);
    setPlaybackTime(playbackTime_);
}

// The duration is zeroed before the time is set, so the elapsed text is not formatted with the old
// one. Whether playback is active is left as it was.
void RecordingAudioPlayerBar::clearRecording() {
    durationMilliseconds_ = 0;
    total_->setText(formatPlaybackTime(0));
    waveform_->clear();
    setPlaybackTime(0);
    setDisplayModes({}, DisplayMode::voice, true);
}

void RecordingAudioPlayerBar::setPlaybackTime(double seconds) {
    playbackTime_ = seconds;
    // The cast drops the fraction before scaling, so the text moves in whole seconds: 12.9 becomes
    // 12 and then 12000 milliseconds. The waveform gets the full 12.9.
    elapsed_->setText(formatPlaybackTime(qint64(seconds) * 1000, durationMilliseconds_));
    waveform_->setPlaybackTime(seconds);
}

// Sets both buttons from one flag, so that one is shown and the other hidden.
void RecordingAudioPlayerBar::setPlaybackActive(bool active) {
    playbackActive_ = active;
    play_->setVisible(!active);
    pause_->setVisible(active);
}

void RecordingAudioPlayerBar::setDisplayModes(const std::vector<DisplayMode>& options, DisplayMode current,
                                              bool disabled) {
    modeSwitch_->setOptions(options, current);
    modeSwitch_->setDisabled(disabled);
}

void RecordingAudioPlayerBar::setSidebarShown(bool shown) {
    // setChecked() emits toggled() when the state changes, which would go out as sidebarToggled as
    // if the user had pressed the button. The blocker silences it for this scope.
    const QSignalBlocker blocker(sidebar_);
    sidebar_->setChecked(shown);
}

void RecordingAudioPlayerBar::resizeEvent(QResizeEvent* event) {
    // Passes the width of the whole bar, not the space left between the time labels.
    waveform_->setAvailableWidth(width());
    QWidget::resizeEvent(event);
}

void RecordingAudioPlayerBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    // The panel is inset from the bar: at 600 by 150 it spans x from 12 to 588 and y from 4 to
    // 138. The outer layout's margins are 8 pixels larger on each side, which keeps the controls
    // inside it.
    panel.addRoundedRect(QRectF(rect()).adjusted(12, 4, -12, -12), 12, 12);
    painter.fillPath(panel, KitColors::textAt(palette(), KitColors::isDark(palette()) ? 0.12 : 0.08));
}
