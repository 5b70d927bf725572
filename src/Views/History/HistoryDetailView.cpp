/*
 * Shows one recording and plays its audio. A new recording or display mode updates recording_ and
 * displayMode_ first; refreshModes and rebuildText then derive the switches and the text from
 * them. Playback runs through a single player_ that playRecording opens anew each time, while a
 * timer copies its position and state to the player bar. Hiding the view, closing the history
 * window, clearing the recording or loading other audio all end in stopPlayback.
 */
#include "Views/History/HistoryDetailView.h"

#include "Context/ClipboardText.h"
#include "Core/AppEvents.h"
#include "Core/TimeUtilities.h"
#include "Foundation/Logging.h"
#include "Views/History/DisplayModeSwitch.h"
#include "Views/History/RecordingAudioPlayerBar.h"
#include "Views/History/RecordingMetadataView.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/SelectableTextView.h"
#include "Views/Kit/SymbolButton.h"
#include "Views/Kit/Symbols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int clockMilliseconds = 50;
constexpr int copiedMilliseconds = 5000;
constexpr int textWidth = 700;

// Converts to whole milliseconds, dropping any fraction: 12.5 s is passed on as 12500.
QString timeText(float seconds) {
    return formatDuration(qint64(seconds * 1000.0f)).trimmed();
}

// A column at most 700 wide, centred.
QWidget* centred(QWidget* content, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    content->setMaximumWidth(textWidth);
    layout->addStretch();
    // The stretch factor lets the content take the width first; only what exceeds its maximum goes
    // to the empty space on both sides.
    layout->addWidget(content, 1);
    layout->addStretch();
    return holder;
}

} // namespace

HistoryDetailView::HistoryDetailView(HistoryDesktop desktop, QWidget* parent)
    : QWidget(parent), desktop_(std::move(desktop)) {
    // No minimum of its own: the text column's and, while it shows, the sidebar's add up to it.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* main = new QWidget(this);
    // setRecording and clearRecording look this widget up by name and use the result without a
    // null check, so the name must stay the same in all three places.
    main->setObjectName(QStringLiteral("detailMain"));
    main->setAutoFillBackground(true);
    main->setBackgroundRole(QPalette::Base);
    main->setMinimumWidth(400);
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(12, 8, 12, 8);
    title_ = new QLabel(main);
    title_->setTextFormat(Qt::PlainText);
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    title_->setFont(titleFont);
    copied_ = new QLabel(QStringLiteral("Copied"), main);
    copied_->hide();
    auto* copy =
        new SymbolButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy to clipboard"), 18, main);
    auto* reveal =
        new SymbolButton(QStringLiteral("folder"), QStringLiteral("Show in file manager"), 18, main);
    modeSwitch_ = new DisplayModeSwitch(DisplayModeSwitch::Labels::titles, main);
    sidebarToggle_ = new QToolButton(main);
    sidebarToggle_->setCheckable(true);
    sidebarToggle_->setAutoRaise(true);
    sidebarToggle_->setAccessibleName(QStringLiteral("Details"));
    sidebarToggle_->setToolTip(QStringLiteral("Details"));
    sidebarToggle_->setIcon(Symbols::icon(QStringLiteral("sidebar.trailing"),
                                          palette().color(QPalette::WindowText),
                                          KitColors::textAt(palette(), 0.3), 18));
    toolbar->addWidget(title_);
    toolbar->addStretch();
    toolbar->addWidget(copied_);
    toolbar->addWidget(copy);
    toolbar->addWidget(reveal);
    toolbar->addWidget(modeSwitch_);
    toolbar->addWidget(sidebarToggle_);
    column->addLayout(toolbar);

    scroll_ = new QScrollArea(main);
    // Lets the text area follow the width of the viewport, so that text wraps instead of keeping
    // its own width.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setBackgroundRole(QPalette::Base);
    column->addWidget(scroll_, 1);
    playbackError_ = new QLabel(main);
    playbackError_->setTextFormat(Qt::PlainText);
    playbackError_->setWordWrap(true);
    playbackError_->setContentsMargins(24, 4, 24, 0);
    QPalette errorPalette = playbackError_->palette();
    errorPalette.setColor(QPalette::WindowText, KitColors::error(palette()));
    playbackError_->setPalette(errorPalette);
    playbackError_->hide();
    column->addWidget(playbackError_);
    playerBar_ = new RecordingAudioPlayerBar(main);
    column->addWidget(playerBar_);
    outer->addWidget(main, 1);
    metadata_ = new RecordingMetadataView(this);
    metadata_->hide();
    outer->addWidget(metadata_);

    // Only the interval is set here; setupPlayback starts the clock once a player has opened.
    clock_.setInterval(clockMilliseconds);
    connect(&clock_, &QTimer::timeout, this, &HistoryDetailView::updatePlaybackState);
    connect(copy, &SymbolButton::clicked, this, &HistoryDetailView::copyToClipboard);
    connect(reveal, &SymbolButton::clicked, this, &HistoryDetailView::openFolder);
    connect(modeSwitch_, &DisplayModeSwitch::modeChosen, this, &HistoryDetailView::setDisplayMode);
    // The signal is emitted here and not in setSidebarShown, so listeners hear of the user's
    // toggles but not of changes made by code.
    connect(sidebarToggle_, &QToolButton::toggled, this, [this](bool shown) {
        setSidebarShown(shown);
        Q_EMIT sidebarToggled(shown);
    });
    connect(playerBar_, &RecordingAudioPlayerBar::copyRequested, this,
            [this] { setClipboardText(textForDisplayMode()); });
    connect(playerBar_, &RecordingAudioPlayerBar::revealRequested, this, &HistoryDetailView::openFolder);
    connect(playerBar_, &RecordingAudioPlayerBar::playRequested, this, &HistoryDetailView::playRecording);
    connect(playerBar_, &RecordingAudioPlayerBar::pauseRequested, this, &HistoryDetailView::pausePlayback);
    connect(playerBar_, &RecordingAudioPlayerBar::seekRequested, this, &HistoryDetailView::seek);
    connect(playerBar_, &RecordingAudioPlayerBar::displayModeChosen, this,
            &HistoryDetailView::setDisplayMode);
    // The bar has its own sidebar toggle. setSidebarShown brings the toolbar button in line with
    // its signals blocked, so sidebarToggled is emitted once and not twice.
    connect(playerBar_, &RecordingAudioPlayerBar::sidebarToggled, this, [this](bool shown) {
        setSidebarShown(shown);
        Q_EMIT sidebarToggled(shown);
    });
    // The callback uses other members of the view. closedObservation_ is declared last and so is
    // destroyed before them.
    closedObservation_ =
        observeNotificationScoped(AppEvent::historyWindowClosed, [this](const QVariant&) { stopPlayback(); });
    // Nothing is selected yet; the first setRecording enables the controls.
    main->setEnabled(false);
}

HistoryDetailView::~HistoryDetailView() {
    // stopPlayback also updates the player bar. That works here because child widgets are deleted
    // later, in the base class destructor.
    stopPlayback();
}

void HistoryDetailView::setRecording(const Recording& recording) {
    // These three compare with the recording shown so far, so they must be taken before recording_
    // is overwritten.
    const bool first = !recording_;
    const bool otherAudio = !recording_ || recording_->audioURL != recording.audioURL;
    const bool otherRecording = !recording_ || recording_->id != recording.id;
    // The same audio keeps playing when a recording is merely set again, for example with changed
    // metadata.
    if (otherAudio) {
        stopPlayback();
        playbackError_->hide();
    }
    recording_ = recording;
    const auto options = HistoryDetailRules::displayModeOptions(recording.metadata);
    // clearRecording empties recording_, so the next recording counts as the first again and keeps
    // the mode chosen earlier, provided it offers that mode.
    if (!first && otherRecording) {
        displayMode_ = HistoryDetailRules::displayModeFor(recording.metadata);
    } else if (std::find(options.begin(), options.end(), displayMode_) == options.end()) {
        // Shown again after an empty detail: a view this recording does not offer falls back.
        displayMode_ = DisplayMode::voice;
    }
    findChild<QWidget*>(QStringLiteral("detailMain"))->setEnabled(true);
    title_->setText(recording.datetimeISOString);
    playerBar_->setRecording(recording);
    metadata_->setRecording(recording);
    // Restores the sidebar that clearRecording hid; sidebarShown_ keeps the user's choice in
    // between.
    metadata_->setVisible(sidebarShown_);
    // Both calls read recording_ and displayMode_, so they come after those two are settled.
    refreshModes();
    rebuildText();
}

void HistoryDetailView::clearRecording() {
    stopPlayback();
    // Has to precede rebuildText, which then finds no recording and builds an empty text.
    recording_.reset();
    title_->clear();
    metadata_->hide();
    findChild<QWidget*>(QStringLiteral("detailMain"))->setEnabled(false);
    rebuildText();
    // refreshModes returns early without a recording, so the segments are removed directly.
    modeSwitch_->setOptions({}, displayMode_);
    playerBar_->clearRecording();
}

// Keeps the toolbar's switch and the player bar on the same options, mode and disabled state.
void HistoryDetailView::refreshModes() {
    if (!recording_) {
        return;
    }
    const auto options = HistoryDetailRules::displayModeOptions(recording_->metadata);
    const bool disabled = HistoryDetailRules::isDisplayModeSwitchDisabled(recording_->metadata);
    modeSwitch_->setOptions(options, displayMode_);
    modeSwitch_->setDisabled(disabled);
    playerBar_->setDisplayModes(options, displayMode_, disabled);
}

// Also runs for a mode chosen in either switch. Playback is left alone, so the audio goes on while
// the view changes.
void HistoryDetailView::setDisplayMode(DisplayMode mode) {
    displayMode_ = mode;
    refreshModes();
    rebuildText();
}

QString HistoryDetailView::textForDisplayMode() const {
    return recording_ ? HistoryDetailRules::textForDisplayMode(recording_->metadata, displayMode_)
                      : QString();
}

// Builds the whole text area anew instead of updating it: one entry per paragraph in the speakers
// view, otherwise a single text.
void HistoryDetailView::rebuildText() {
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("textArea"));
    area->setBackgroundRole(QPalette::Base);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(16, 16, 16, 16);
    if (recording_ && displayMode_ == DisplayMode::speakers) {
        for (const auto& group : HistoryDetailRules::groupedSegments(recording_->metadata.segments)) {
            auto* entry = new QWidget(area);
            entry->setObjectName(QStringLiteral("segment"));
            auto* entryLayout = new QVBoxLayout(entry);
            entryLayout->addWidget(new SelectableTextView(group.text, entry));
            auto* line = new QHBoxLayout;
            auto* range = new QToolButton(entry);
            range->setObjectName(QStringLiteral("segmentTime"));
            range->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            range->setAutoRaise(true);
            range->setIcon(Symbols::icon(QStringLiteral("play.fill"), palette().color(QPalette::WindowText),
                                         KitColors::textAt(palette(), 0.3), 12));
            range->setText(timeText(group.start) + QStringLiteral("  →  ") + timeText(group.end));
            range->setAccessibleName(QStringLiteral("Play from ") + timeText(group.start));
            // Copied by value for the click handler, since the group is gone once the loop has
            // moved on.
            const float start = group.start;
            connect(range, &QToolButton::clicked, this, [this, start] { playRecording(double(start)); });
            line->addWidget(range);
            line->addStretch();
            if (group.speaker) {
                auto* speaker = new QLabel(HistoryDetailRules::speakerLabel(*group.speaker), entry);
                speaker->setTextFormat(Qt::PlainText);
                line->addWidget(speaker);
            }
            entryLayout->addLayout(line);
            auto* divider = new QFrame(entry);
            divider->setFrameShape(QFrame::HLine);
            divider->setEnabled(false);
            entryLayout->addWidget(divider);
            layout->addWidget(centred(entry, area));
        }
    } else {
        auto* text = new SelectableTextView(textForDisplayMode(), area);
        text->setObjectName(QStringLiteral("shownText"));
        layout->addWidget(centred(text, area));
    }
    // Takes up the spare height, so short texts stay at the top.
    layout->addStretch();
    // The scroll area owns its widget and deletes the previous one here. Pointers to the old area
    // or its children are invalid from now on, which is why textArea_ is replaced right after.
    scroll_->setWidget(area);
    textArea_ = area;
}

void HistoryDetailView::setSidebarShown(bool shown) {
    sidebarShown_ = shown;
    // Without a recording the choice is only remembered, and setRecording applies it later.
    metadata_->setVisible(shown && recording_);
    // Otherwise setChecked would emit toggled, whose handler calls this method and emits
    // sidebarToggled, even for a change made by code.
    const QSignalBlocker blocker(sidebarToggle_);
    sidebarToggle_->setChecked(shown);
    playerBar_->setSidebarShown(shown);
}

// True means that player_ holds an opened player and the clock runs. On false there is no player,
// because the previous one was stopped first and the new one is stored only after it has opened.
bool HistoryDetailView::setupPlayback() {
    stopPlayback();
    if (!recording_) {
        return false;
    }
    auto player = std::make_unique<RecordingPlayer>();
    const auto opened = player->open(recording_->audioURL);
    if (!opened) {
        logError(QStringLiteral("Unable to play recording file at ") + recording_->audioURL +
                 QStringLiteral(": ") + opened.error());
        showPlaybackError(opened.error());
        return false;
    }
    player_ = std::move(player);
    clock_.start();
    return true;
}

void HistoryDetailView::showPlaybackError(const QString& reason) {
    playbackError_->setText(QStringLiteral("This recording cannot be played: ") + reason + u'.');
    playbackError_->show();
}

// Runs on each clock tick. The player is the source of the position and state; the members and the
// bar only mirror it.
void HistoryDetailView::updatePlaybackState() {
    if (player_) {
        setPlaybackTime(player_->currentTime());
        setPlaybackActive(player_->isPlaying());
    }
}

void HistoryDetailView::setPlaybackTime(double seconds) {
    playbackTime_ = seconds;
    playerBar_->setPlaybackTime(seconds);
}

void HistoryDetailView::setPlaybackActive(bool active) {
    playbackActive_ = active;
    playerBar_->setPlaybackActive(active);
}

// Starts from the given second with a fresh player, even if one is paused or playing.
void HistoryDetailView::playRecording(double fromSeconds) {
    if (!setupPlayback()) {
        setPlaybackActive(false);
        return;
    }
    // Cleared only after a successful setup, since setupPlayback may just have put its own message
    // there.
    playbackError_->hide();
    (void)player_->setCurrentTime(fromSeconds);
    const auto played = player_->play();
    if (!played) {
        // Stopping does not hide the message, so the reason stays visible after the player is
        // gone.
        showPlaybackError(played.error());
        stopPlayback();
        return;
    }
    // Shown at once instead of up to 50 ms later with the next tick.
    setPlaybackActive(true);
}

// The player and the clock are kept, so a seek while paused still moves the player.
void HistoryDetailView::pausePlayback() {
    if (player_) {
        player_->pause();
    }
    setPlaybackActive(false);
}

// Moves the position without starting playback. With no player, only the stored time and the bar
// change.
void HistoryDetailView::seek(double seconds) {
    if (!player_) {
        setPlaybackTime(seconds);
        return;
    }
    // The bar is not updated here; the clock runs while a player exists and brings the new
    // position with its next tick.
    const auto moved = player_->setCurrentTime(seconds);
    if (!moved) {
        showPlaybackError(moved.error());
    }
}

// Can be called at any time and repeatedly, with or without a player. The last position stays in
// playbackTime_.
void HistoryDetailView::stopPlayback() {
    if (player_) {
        player_->stop();
        player_.reset();
    }
    clock_.stop();
    setPlaybackActive(false);
}

void HistoryDetailView::copyToClipboard() {
    Pasteboard* pasteboard = installedPasteboard();
    // No installed pasteboard and a refused text are treated alike: both are logged and reported,
    // and the confirmation is not shown.
    if (!pasteboard || !pasteboard->setText(textForDisplayMode())) {
        logError(QStringLiteral("Failed to copy the recording's text to the clipboard"));
        desktop_.showError(this, QStringLiteral("Copy to clipboard"),
                           QStringLiteral("The clipboard refused the text."));
        return;
    }
    copied_->show();
    // Passing the label as the context cancels the call if the label is destroyed before the time
    // is up.
    QTimer::singleShot(copiedMilliseconds, copied_, &QLabel::hide);
}

void HistoryDetailView::openFolder() {
    // Does nothing without a recording; the error box appears only when revealFolder reports
    // failure.
    if (recording_ && !desktop_.revealFolder(recording_->folderURL)) {
        desktop_.showError(this, QStringLiteral("Show in file manager"),
                           QStringLiteral("The folder of this recording could not be shown: ") +
                               recording_->folderURL);
    }
}

// Audio must not go on behind a hidden detail. Showing the view again does not resume it.
void HistoryDetailView::hideEvent(QHideEvent* event) {
    stopPlayback();
    QWidget::hideEvent(event);
}
