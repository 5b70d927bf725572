/*
 * Stacks the sections of the recording window in one column and decides which of them show, what
 * they hold and how high they are. refresh() is the centre: it reads the recording state, the
 * display state and the active mode, asks RecordingViewRules what applies, fills the sections and
 * ends in fitGrowingSections(), which deals out the height. Signals and observed events lead back
 * to it, while new chunks and new text heights take shorter ways. The user's choices leave as
 * posted events, context callbacks or calls on the shared managers. All sections must exist before
 * the first refresh(), as it touches them without null checks.
 */
#include "Views/Recording/RecordingView.h"

#include "App/ApplicationState.h"
#include "App/KeyboardManager.h"
#include "App/WhisperState.h"
#include "Core/AppEvents.h"
#include "Foundation/Logging.h"
#include "Modes/ModeManager.h"
#include "Modes/ModeSettings.h"
#include "Views/Kit/ButtonStyles.h"
#include "Views/Kit/HtmlView.h"
#include "Views/Kit/KeyHintButton.h"
#include "Views/Kit/KitColors.h"
#include "Views/Recording/BottomBarView.h"
#include "Views/Recording/ClipboardIndicator.h"
#include "Views/Recording/KeyCap.h"
#include "Views/Recording/MarkdownConverter.h"
#include "Views/Recording/ModeSwitchView.h"
#include "Views/Recording/RecordingViewRules.h"
#include "Views/Recording/WaveView.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

using RecordingViewRules::Header;

// One pixel on each side belongs to the layout's margins, where paintEvent() draws the outline.
constexpr int contentWidth = RecordingViewRules::windowWidth - 2;
// Above the live text and the result.
constexpr int textInset = 20;
constexpr int dividerHeight = 1;

// The line is the frame's own background, filled with the text colour at 12 %, one pixel high.
QFrame* horizontalDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(dividerHeight);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, KitColors::textAt(parent->palette(), 0.12));
    line->setPalette(palette);
    return line;
}

QLabel* hintText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(18);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, KitColors::textAt(parent->palette(), 0.85));
    label->setPalette(palette);
    return label;
}

// The height starts at the area for no text; fitGrowingSections() sets it anew whenever the text
// or the room changes.
HtmlView* htmlView(const DesktopActions& desktop, QWidget* parent) {
    auto* view = new HtmlView(desktop, parent);
    view->setFixedWidth(contentWidth);
    view->setFixedHeight(RecordingViewRules::htmlAreaHeight(0));
    return view;
}

} // namespace

// `context` is moved from here, so the body must read context_ instead.
RecordingView::RecordingView(RecordingViewContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
    setObjectName(QStringLiteral("RecordingView"));
    setFixedWidth(RecordingViewRules::windowWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 0, 1, 0);
    // roomForGrowingSection() adds up section heights without gaps, so a spacing here would have
    // to be counted there too.
    layout->setSpacing(0);

    // A long list of modes scrolls, so that the window fits its screen.
    modeSwitchArea_ = new QScrollArea(this);
    modeSwitchArea_->setFrameShape(QFrame::NoFrame);
    modeSwitchArea_->setWidgetResizable(true);
    modeSwitchArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    modeSwitchArea_->setFocusPolicy(Qt::NoFocus);
    // Without a fill of its own the viewport lets the window's background show through.
    modeSwitchArea_->viewport()->setAutoFillBackground(false);
    modeSwitch_ = new ModeSwitchView(modeSwitchArea_);
    modeSwitchArea_->setWidget(modeSwitch_);
    connect(modeSwitch_, &ModeSwitchView::modeSelected, this, &RecordingView::selectMode);
    cancelConfirmation_ = makeCancelConfirmation();

    waveHeader_ = new QWidget(this);
    auto* waveLayout = new QGridLayout(waveHeader_);
    waveLayout->setContentsMargins(0, 0, 0, 0);
    wave_ = new WaveView(context_.recorder, context_.whisperState, waveHeader_);
    clipboardIndicator_ = new ClipboardIndicator(waveHeader_);
    waveLayout->addWidget(wave_, 0, 0);
    // It shares the wave's grid cell and so lies over its right end; showing or hiding it does not
    // push the wave aside.
    waveLayout->addWidget(clipboardIndicator_, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    // The badge keeps 8 from the window's edge; that margin is not part of its hover area.
    waveLayout->setContentsMargins(0, 0, 8, 0);
    waveLayout->setColumnMinimumWidth(0, contentWidth);

    readyHint_ = makeReadyHint();

    // What of the recording is not on disk yet; told here while the window shows.
    diskNotice_ = new QLabel(this);
    diskNotice_->setObjectName(QStringLiteral("diskNotice"));
    diskNotice_->setTextFormat(Qt::PlainText);
    diskNotice_->setWordWrap(true);
    diskNotice_->setAlignment(Qt::AlignCenter);
    diskNotice_->setContentsMargins(16, 10, 16, 10);
    QPalette noticePalette = diskNotice_->palette();
    noticePalette.setColor(QPalette::WindowText, KitColors::error(palette()));
    diskNotice_->setPalette(noticePalette);

    liveText_ = new QWidget(this);
    auto* liveLayout = new QVBoxLayout(liveText_);
    liveLayout->setContentsMargins(0, 0, 0, 0);
    liveLayout->setSpacing(0);
    liveLayout->addWidget(horizontalDivider(liveText_));
    // The live section holds two displays, this view for the streaming model and the chunk list
    // for the other models. refresh() shows at most one of them.
    liveHtml_ = htmlView(context_.desktop, liveText_);
    liveLayout->addSpacing(textInset);
    liveLayout->addWidget(liveHtml_);
    chunkList_ = new QScrollArea(liveText_);
    chunkList_->setFrameShape(QFrame::NoFrame);
    chunkList_->setWidgetResizable(true);
    chunkList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chunkList_->setFocusPolicy(Qt::NoFocus);
    auto* chunkContent = new QWidget(chunkList_);
    chunks_ = new QVBoxLayout(chunkContent);
    chunks_->setContentsMargins(0, 0, 0, 0);
    chunks_->setSpacing(0);
    // Keeps a few chunks at the top of the list. refreshChunks() counts on this item: the number
    // of chunks is count() - 1.
    chunks_->addStretch();
    chunkList_->setWidget(chunkContent);
    chunkList_->viewport()->setAutoFillBackground(false);
    chunkContent->setAutoFillBackground(false);
    liveLayout->addWidget(chunkList_);
    liveTextStopped_ = new QLabel(liveText_);
    liveTextStopped_->setObjectName(QStringLiteral("liveTextStopped"));
    liveTextStopped_->setTextFormat(Qt::PlainText);
    liveTextStopped_->setWordWrap(true);
    liveTextStopped_->setContentsMargins(textInset, 8, textInset, 12);
    QFont stoppedFont = liveTextStopped_->font();
    stoppedFont.setItalic(true);
    liveTextStopped_->setFont(stoppedFont);
    QPalette stoppedPalette = liveTextStopped_->palette();
    stoppedPalette.setColor(QPalette::WindowText, KitColors::textAt(liveText_->palette(), 0.6));
    liveTextStopped_->setPalette(stoppedPalette);
    liveLayout->addWidget(liveTextStopped_);

    result_ = new QWidget(this);
    auto* resultLayout = new QVBoxLayout(result_);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->setSpacing(0);
    resultHtml_ = htmlView(context_.desktop, result_);
    noVoiceFound_ = new QLabel(QStringLiteral("No voice found in recording"), result_);
    noVoiceFound_->setAlignment(Qt::AlignCenter);
    noVoiceFound_->setFixedHeight(80);
    QFont italic = noVoiceFound_->font();
    italic.setItalic(true);
    italic.setPixelSize(18);
    noVoiceFound_->setFont(italic);
    // The effect dims the finished label to half, whatever text colour the palette has.
    auto* dim = new QGraphicsOpacityEffect(noVoiceFound_);
    dim->setOpacity(0.5);
    noVoiceFound_->setGraphicsEffect(dim);
    resultLayout->addSpacing(textInset);
    resultLayout->addWidget(resultHtml_);
    resultLayout->addWidget(noVoiceFound_);

    bottomBar_ = new BottomBarView(context_.whisperState, context_.keyboardManager, context_.modeManager,
                                   context_.axManager, context_.onToggle, context_.onCancel, this);
    connect(bottomBar_, &BottomBarView::modeSwitchViewRequested, this,
            [this] { setShowModeSwitchView(true); });

    // The order here is the order on screen, top to bottom. Hidden sections take no room, so the
    // visible ones close up.
    for (QWidget* section :
         {static_cast<QWidget*>(modeSwitchArea_), cancelConfirmation_, waveHeader_, readyHint_,
          static_cast<QWidget*>(diskNotice_), liveText_, result_, static_cast<QWidget*>(bottomBar_)}) {
        layout->addWidget(section);
    }

    for (HtmlView* view : {liveHtml_, resultHtml_}) {
        // Both views feed the one htmlViewHeight_. A report from the hidden view is dropped, or it
        // would replace the height of the text on screen.
        connect(view, &HtmlView::documentHeightChanged, this, [this, view](int height) {
            if (!view->isHidden()) {
                setHtmlViewHeight(height);
            }
        });
    }
    WhisperState& state = context_.whisperState;
    connect(&state, &WhisperState::currentStateChanged, this, &RecordingView::refresh);
    connect(&state, &WhisperState::resultTextChanged, this, &RecordingView::refresh);
    connect(&state, &WhisperState::preresultTextChanged, this, &RecordingView::refresh);
    // New chunks update their list alone, without the cost of a full refresh for each piece of
    // text.
    connect(&state, &WhisperState::realtimeTextChanged, this, &RecordingView::refreshChunks);
    connect(&state, &WhisperState::diskProblemChanged, this, &RecordingView::refresh);
    connect(&state, &WhisperState::liveTextStopReasonChanged, this, &RecordingView::refresh);
    connect(&context_.applicationState, &ApplicationState::displayStateChanged, this,
            &RecordingView::refresh);
    // The context is captured beside the starting recording, after the window is shown.
    connect(&context_.applicationState, &ApplicationState::capturedContextChanged, this,
            &RecordingView::refresh);
    connect(&context_.keyboardManager, &KeyboardManager::shortcutDescriptionsChanged, this,
            &RecordingView::refresh);
    observeEvents();
    // Set directly, not through setShowModeSwitchView(): the starting state is no change, and
    // nobody can be connected to the signal yet.
    showModeSwitchView_ = context_.showChangeMode;
    refresh();
}

RecordingView::~RecordingView() = default;

QWidget* RecordingView::makeCancelConfirmation() {
    auto* confirmation = new QWidget(this);
    // As high as the wave it replaces, so the window doesn't shrink when the question appears.
    confirmation->setMinimumHeight(RecordingViewRules::waveHeight);
    auto* row = new QHBoxLayout(confirmation);
    row->addStretch();
    continueButton_ = new KeyHintButton(QStringLiteral("Esc"), QStringLiteral("Continue"), confirmation);
    ButtonStyles::apply(continueButton_, ButtonStyle::secondary);
    cancelRecordingButton_ =
        new KeyHintButton(QStringLiteral("Enter"), QStringLiteral("Cancel Recording"), confirmation);
    ButtonStyles::apply(cancelRecordingButton_, ButtonStyle::primary,
                        {.color = QColor::fromRgbF(0.95F, 0.3F, 0.3F)});
    for (KeyHintButton* button : {continueButton_, cancelRecordingButton_}) {
        // A click on a button then leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
    }
    row->addStretch();
    connect(continueButton_, &QPushButton::clicked, this, &RecordingView::continueRecording);
    // Posts the same event as actionSubmit does while the confirmation is up, so both ways cancel
    // alike.
    connect(cancelRecordingButton_, &QPushButton::clicked, this,
            [] { postNotification(AppEvent::cancelRecording); });
    return confirmation;
}

QWidget* RecordingView::makeReadyHint() {
    auto* hint = new QWidget(this);
    hint->setFixedHeight(RecordingViewRules::waveHeight);
    auto* row = new QHBoxLayout(hint);
    row->setSpacing(8);
    row->addStretch();
    row->addWidget(hintText(QStringLiteral("Press"), hint));
    // Left empty because this shortcut can change; refresh() fills it in. The settings key further
    // on is a constant and is set once.
    readyToggleKeyCap_ = new KeyCap(QString(), hint);
    row->addWidget(readyToggleKeyCap_);
    row->addWidget(hintText(QStringLiteral("to Record or"), hint));
    row->addWidget(new KeyCap(KeyboardManager::openSettingsKey.displayText(), hint));
    row->addWidget(hintText(QStringLiteral("to open Settings"), hint));
    row->addStretch();
    return hint;
}

// The handlers capture the view, so the observations are kept as its member and go when it goes.
void RecordingView::observeEvents() {
    observations_.push_back(observeNotificationScoped(AppEvent::modeChangeShow, [this](
                                                                                    const QVariant& object) {
        // Queued, so that whoever posted the event, perhaps a click on a switcher row, finishes
        // before the rows are touched. The flag is read when the call runs, so of two events in a
        // row the second builds on the outcome of the first.
        QMetaObject::invokeMethod(
            this,
            [this, object] {
                setShowModeSwitchView(RecordingViewRules::switcherShownAfter(showModeSwitchView_, object));
            },
            Qt::QueuedConnection);
    }));
    // A new recording starts with the smallest text area instead of the height of the last result.
    observations_.push_back(observeNotificationScoped(AppEvent::recordingStarted,
                                                      [this](const QVariant&) { setHtmlViewHeight(0); }));
    observations_.push_back(observeNotificationScoped(AppEvent::actionSubmit, [this](const QVariant&) {
        // The switcher comes first: while it is open, submit picks a mode even if the display
        // state asks for a cancel confirmation.
        if (showModeSwitchView_) {
            modeSwitch_->submitHoveredMode();
        } else if (context_.applicationState.displayState() ==
                   ApplicationState::DisplayState::cancelRecording) {
            postNotification(AppEvent::cancelRecording);
        }
    }));
    observations_.push_back(observeNotificationScoped(AppEvent::navigateUp, [this](const QVariant&) {
        if (showModeSwitchView_) {
            modeSwitch_->navigateUp();
        }
    }));
    observations_.push_back(observeNotificationScoped(AppEvent::navigateDown, [this](const QVariant&) {
        if (showModeSwitchView_) {
            modeSwitch_->navigateDown();
        }
    }));
    observations_.push_back(observeNotificationScoped(AppEvent::realtimeTextUpdate, [this](const QVariant&) {
        // The text itself arrives through realtimeTextChanged; this event just moves a list in use
        // to its end.
        if (!chunkList_->isHidden()) {
            scheduleScrollToBottom();
        }
    }));
    // Either event can mean that the active mode or its settings differ from what the last
    // refresh() read.
    for (const EventName& name : {AppEvent::modeActiveUpdate, AppEvent::modeStateUpdated}) {
        observations_.push_back(observeNotificationScoped(name, [this](const QVariant&) { refresh(); }));
    }
}

void RecordingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each showing starts the text from its minimum; the shown text then reports its height.
    setHtmlViewHeight(0);
    // Runs after the reset, because filling in the text can report a new height, which a later
    // reset would wipe out.
    refresh();
}

void RecordingView::setShowModeSwitchView(bool shown) {
    if (shown == showModeSwitchView_) {
        return;
    }
    // The flag is set first since refresh() reads it, and the signal goes out last, so its
    // receivers find the sections already changed.
    showModeSwitchView_ = shown;
    refresh();
    Q_EMIT modeSwitchViewShownChanged(shown);
}

// Returns true when the key was used up. With the switcher closed every key goes back to the
// caller; with it open, Alt digits are tried before the plain keys.
bool RecordingView::handleSwitcherKey(const QKeyEvent& event) {
    if (!showModeSwitchView_) {
        return false;
    }
    if (modeSwitch_->handleKey(event)) {
        return true;
    }
    switch (event.key()) {
    case Qt::Key_Up:
        modeSwitch_->navigateUp();
        return true;
    case Qt::Key_Down:
        modeSwitch_->navigateDown();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        modeSwitch_->submitHoveredMode();
        return true;
    case Qt::Key_Escape:
        // The switcher does not close here but in the queued handler for this event, so the flag
        // is still true on return.
        postNotification(AppEvent::modeChangeShow, QVariant(false));
        return true;
    default:
        return false;
    }
}

void RecordingView::selectMode(const QString& key) {
    context_.modeManager.setActiveMode(key, true);
    // During a recording the choice changes the mode and nothing else. In any other state it also
    // toggles recording, on the next turn of the event loop, when the click or key that chose the
    // mode is over.
    if (context_.whisperState.currentState() != RecordingState::recording) {
        QTimer::singleShot(0, this, [this] {
            Logging::debug({"Toggle record on mode switch view"});
            context_.onToggle();
        });
    }
    postNotification(AppEvent::modeChangeShow, QVariant(false));
}

void RecordingView::continueRecording() {
    // Cleared before the event goes out, so that its observers no longer find a pending
    // confirmation.
    context_.applicationState.setDisplayState(std::nullopt);
    postNotification(AppEvent::continueRecording);
}

void RecordingView::setHtmlViewHeight(int height) {
    // Fitting resizes the views, which can make them report their height again; the equal value
    // ends that circle here.
    if (height == htmlViewHeight_) {
        return;
    }
    htmlViewHeight_ = height;
    fitGrowingSections();
}

void RecordingView::setAvailableHeight(int height) {
    // Takes the full refresh, as the new limit affects the switcher, the live text and the result
    // alike.
    if (height != availableHeight_) {
        availableHeight_ = height;
        refresh();
    }
}

// Only one section grows at a time: the switcher, the live text or the result.
int RecordingView::roomForGrowingSection() const {
    // A section's hint can be smaller than a minimum set by hand, such as that of the
    // confirmation, so the larger of the two counts.
    const auto heightOf = [](const QWidget* section) {
        return section->sizeHint().expandedTo(section->minimumSize()).height();
    };
    int others = heightOf(bottomBar_);
    for (const QWidget* header : {cancelConfirmation_, waveHeader_, readyHint_}) {
        // isHidden() tells whether a section was switched off. isVisible() would be false for all
        // of them until the window is on screen, and the sum would come out too small.
        if (!header->isHidden()) {
            others += heightOf(header);
        }
    }
    if (!liveText_->isHidden()) {
        // The fixed parts of the live section: 1 for the divider and 20 for the inset make 21. The
        // text or chunk list below them is what grows.
        others += dividerHeight + textInset;
        if (!liveTextStopped_->isHidden()) {
            // The notice wraps, so its height has to be asked for at the width it will get.
            others += liveTextStopped_->heightForWidth(contentWidth);
        }
    }
    if (!result_->isHidden()) {
        // With the "no voice" label nothing grows, and the section takes 20 + 80 = 100. Otherwise
        // just the inset of 20 is fixed.
        others += noVoiceFound_->isHidden() ? textInset : textInset + noVoiceFound_->minimumHeight();
    }
    return RecordingViewRules::roomForText(availableHeight_, others);
}

// Must follow any change of visibility, text height, chunk count or available height, since it
// derives all growing heights from these.
void RecordingView::fitGrowingSections() {
    const int room = roomForGrowingSection();
    if (!modeSwitchArea_->isHidden()) {
        // As high as its rows need, up to the room, with the wave's height as the least limit.
        // Rows needing 400 in a room of 300 give 300 and scroll.
        modeSwitchArea_->setFixedHeight(
            std::min(modeSwitch_->minimumHeight(), std::max(room, RecordingViewRules::waveHeight)));
    }
    const int area = RecordingViewRules::htmlAreaHeight(htmlViewHeight_, room);
    // Both views get the same height, which does no harm as at most one is shown and a hidden one
    // takes no space.
    liveHtml_->setFixedHeight(area);
    resultHtml_->setFixedHeight(area);
    const int chunks = static_cast<int>(context_.whisperState.realtimeText().size());
    // The height the rules give for this many chunks, cut to the room; what doesn't fit is reached
    // by scrolling.
    chunkList_->setFixedHeight(std::min(RecordingViewRules::chunkListHeight(chunks), room));
}

// Takes no arguments and reads everything anew, so any signal can call it, in any order and
// repeatedly. Hidden text views keep their old content until they are shown again.
void RecordingView::refresh() {
    const WhisperState& state = context_.whisperState;
    const RecordingState current = state.currentState();
    const Mode mode = context_.modeManager.activeMode();
    const Header header =
        RecordingViewRules::header(showModeSwitchView_, context_.applicationState.displayState(), current);

    if (header == Header::modeSwitcher) {
        const std::vector<Mode> modes = context_.modeManager.modes();
        modeSwitch_->setModes(modes, ModeSettings::activeModeKey.read());
        // fitGrowingSections() reads this minimum as the height the rows want, so it must be set
        // before the end of this method.
        modeSwitch_->setMinimumHeight(RecordingViewRules::modeSwitcherHeight(static_cast<int>(modes.size())));
    }
    // One value is compared with four different ones, so at most one of these headers shows.
    modeSwitchArea_->setVisible(header == Header::modeSwitcher);
    cancelConfirmation_->setVisible(header == Header::cancelConfirmation);
    waveHeader_->setVisible(header == Header::wave);
    readyHint_->setVisible(header == Header::readyHint);
    readyToggleKeyCap_->setLabel(context_.keyboardManager.toggleShortcutDescription());
    wave_->setTransparentBackground(mode.realtimeOutput);
    // The indicator sits inside the wave's header, so even when switched on it is seen together
    // with the wave only.
    clipboardIndicator_->setVisible(
        RecordingViewRules::showsClipboardIndicator(mode.contextFromClipboard, mode.contextFromSelection,
                                                    context_.applicationState.activeClipboardContent(),
                                                    context_.applicationState.activeSelectionContent()));

    const QString diskNotice = RecordingViewRules::diskNotice(state.diskProblem());
    diskNotice_->setText(diskNotice);
    // An open switcher hides the notice; the next refresh after it closes brings it back if the
    // problem remains.
    diskNotice_->setVisible(!showModeSwitchView_ && !diskNotice.isEmpty());

    const bool live = RecordingViewRules::showsLiveText(showModeSwitchView_, current, mode.realtimeOutput);
    // The mode's voice model picks the display: the streaming model fills liveHtml_, any other the
    // chunk list.
    const bool streamed = mode.voiceModelID == RecordingViewRules::streamingModelID;
    liveText_->setVisible(live);
    liveHtml_->setVisible(live && streamed);
    chunkList_->setVisible(live && !streamed);
    const QString& stopReason = state.liveTextStopReason();
    liveTextStopped_->setVisible(live && !stopReason.isEmpty());
    liveTextStopped_->setText(RecordingViewRules::liveTextStoppedText(stopReason));
    if (live && streamed) {
        liveHtml_->setBody(RecordingViewRules::streamedHtml(state.resultText(), state.preresultText()));
    }
    // Chunks that arrived while the list was hidden are caught up here.
    if (live && !streamed) {
        refreshChunks();
    }

    const bool showsResult = RecordingViewRules::showsResult(showModeSwitchView_, current);
    // Within a shown result the label and the text exclude each other, so an empty result view is
    // not left standing beside the label.
    const bool noVoice = RecordingViewRules::showsNoVoiceFound(current, state.resultText());
    result_->setVisible(showsResult);
    noVoiceFound_->setVisible(showsResult && noVoice);
    resultHtml_->setVisible(showsResult && !noVoice);
    if (showsResult && !noVoice) {
        // Converted only when it will be seen. The flag asks for a line break before headings that
        // follow other content.
        resultHtml_->setBody(MarkdownConverter::convert(state.resultText(), true));
    }
    bottomBar_->setShowModeSwitchView(showModeSwitchView_);
    bottomBar_->refresh();
    // Comes after all the visibility changes, because the room is worked out from which sections
    // are hidden.
    fitGrowingSections();
    update();
}

void RecordingView::refreshChunks() {
    const QStringList& lines = context_.whisperState.realtimeText();
    // Labels are kept and reused; the stretch stays last.
    while (chunks_->count() - 1 > lines.size()) {
        // The last item is the stretch, so the last chunk is at count() - 2: three chunks and the
        // stretch make 4, and index 2 is taken.
        QLayoutItem* item = chunks_->takeAt(chunks_->count() - 2);
        // takeAt() removes the item from the layout but deletes nothing, so both the widget and
        // its item have to be deleted here.
        delete item->widget();
        delete item;
    }
    while (chunks_->count() - 1 < lines.size()) {
        auto* chunk = new QWidget(chunkList_->widget());
        auto* chunkLayout = new QVBoxLayout(chunk);
        chunkLayout->setContentsMargins(0, 0, 0, 0);
        chunkLayout->setSpacing(0);
        chunkLayout->addWidget(horizontalDivider(chunk));
        auto* inset = new QVBoxLayout;
        inset->setContentsMargins(32, 32, 32, 32);
        chunkLayout->addLayout(inset);
        auto* text = new QLabel(chunk);
        // The loop below finds the label again by this name; the two must stay the same.
        text->setObjectName(QStringLiteral("chunkText"));
        // Shows the spoken text as it is, without reading any of it as markup.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setFocusPolicy(Qt::NoFocus);
        QFont font = text->font();
        font.setPixelSize(18);
        text->setFont(font);
        inset->addWidget(text);
        // Goes in ahead of the stretch: with two chunks count() is 3, and the new one gets index
        // 2.
        chunks_->insertWidget(chunks_->count() - 1, chunk);
    }
    // Each chunk is as high as its wrapped text; the list scrolls past three.
    const int chunkWidth = contentWidth - chunkList_->verticalScrollBar()->sizeHint().width();
    for (qsizetype index = 0; index < lines.size(); ++index) {
        // Index and line match because the two loops above have made the number of chunks equal to
        // the number of lines.
        QWidget* chunk = chunks_->itemAt(static_cast<int>(index))->widget();
        chunk->findChild<QLabel*>(QStringLiteral("chunkText"))->setText(lines.at(index));
        // The width leaves room for the scroll bar, so the text still fits its height once the bar
        // appears. The new text must be set first, as the height is computed from it.
        chunk->setMinimumHeight(chunk->layout()->heightForWidth(chunkWidth));
    }
    fitGrowingSections();
}

void RecordingView::scheduleScrollToBottom() {
    // The new text has to be laid out before the scroll bar knows its new maximum; scrolling at
    // once could stop at the old end. The timer is bound to the view and does not fire after its
    // destruction.
    QTimer::singleShot(250, this, [this] {
        chunkList_->verticalScrollBar()->setValue(chunkList_->verticalScrollBar()->maximum());
    });
}

void RecordingView::paintEvent(QPaintEvent*) {
    // The outline is drawn with a dark palette only.
    if (!KitColors::isDark(palette())) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor outline = Qt::white;
    outline.setAlphaF(0.25F);
    painter.setPen(QPen(outline, 1));
    // The half-pixel inset puts the middle of the 1-pixel pen at 0.5, so the line covers exactly
    // the outermost pixel, the one the layout's side margins keep free.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}
