/*
 * Builds the bar's widgets once and afterwards only changes their texts, visibility, stretch and
 * opacity. State, progress, shortcut and palette changes all lead to refresh(), which reads the
 * managers anew and rewrites the whole bar, so no caller has to know which part changed. The front
 * application takes a longer way: a show or a timer tick starts a read on the pool, the result is
 * queued back to the main thread, and applyActiveApp stores it and calls refresh(). Widgets and
 * members are touched on the main thread only.
 */
#include "Views/Recording/BottomBarView.h"

#include "App/KeyboardManager.h"
#include "App/WhisperState.h"
#include "Context/AxManager.h"
#include "Core/AppEvents.h"
#include "Foundation/Logging.h"
#include "Modes/ModeManager.h"
#include "Views/Kit/ElidedLabel.h"
#include "Views/Kit/KitColors.h"
#include "Views/Recording/BottomBarRules.h"
#include "Views/Recording/HoverPlate.h"
#include "Views/Recording/KeyCap.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <algorithm>

namespace {

constexpr int barHeight = 46;
// Between the parts of the bar: narrow, so that the two buttons with their shortcuts, the state
// and the start of the mode name fit the 600 of the window.
constexpr int gap = 4;

// A vertical line 10 high with 4 on either side.
QWidget* divider(QWidget* parent) {
    // The width of 9 is 4 empty, 1 for the line and 4 empty. The outer widget carries the spacing,
    // so the layout can treat a divider like any other item.
    auto* line = new QWidget(parent);
    line->setFixedSize(9, 10);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* inner = new QWidget(line);
    inner->setGeometry(4, 0, 1, 10);
    inner->setAutoFillBackground(true);
    QPalette palette = inner->palette();
    palette.setColor(QPalette::Window, KitColors::textAt(parent->palette(), 0.2));
    inner->setPalette(palette);
    return line;
}

// The texts of the buttons and hints: 14 pixels at 75 %, 6 before and 2 after. They keep their
// width; only the mode name gives way.
QLabel* styleButtonText(QLabel* label, QWidget* parent) {
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(14);
    label->setFont(font);
    label->setContentsMargins(6, 0, 2, 0);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, KitColors::textAt(parent->palette(), 0.75));
    label->setPalette(palette);
    return label;
}

QLabel* buttonText(const QString& text, QWidget* parent) {
    auto* label = styleButtonText(new QLabel(text, parent), parent);
    // With a fixed policy the layout cannot squeeze these labels, so a lack of room falls on the
    // mode name, whose policy lets it shrink.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return label;
}

// The mode name asks for its whole width and, where the bar has less, ends in "…"; at the least
// the "…" stays (the whole name is its tooltip).
class ModeNameLabel : public ElidedLabel {
public:
    explicit ModeNameLabel(QWidget* parent) : ElidedLabel(QString(), parent) {
        setElideMode(Qt::ElideRight);
        styleButtonText(this, parent);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // Measured from the full name and not from what is displayed, so a name that was shortened
    // asks for its whole width again once there is room.
    QSize sizeHint() const override {
        const QMargins margins = contentsMargins();
        return {fontMetrics().horizontalAdvance(fullText()) + margins.left() + margins.right(),
                ElidedLabel::sizeHint().height()};
    }
    QSize minimumSizeHint() const override {
        const QMargins margins = contentsMargins();
        // The smaller of the two keeps the minimum from exceeding the hint when the name is
        // narrower than the "…". With margins of 8 in all, a name 5 wide and a "…" 12 wide, this
        // gives min(13, 20) = 13.
        return {std::min(sizeHint().width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) +
                                                 margins.left() + margins.right()),
                ElidedLabel::minimumSizeHint().height()};
    }
};

QHBoxLayout* row(QWidget* widget, int spacing, int margin) {
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

// Dims a widget together with its children through a graphics effect. At full opacity the effect
// is removed, which also deletes it, so the widget paints directly again; below that an existing
// effect is reused, and repeated calls do not pile up new ones.
void setOpacity(QWidget* widget, double opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (opacity >= 1) {
        if (effect) {
            widget->setGraphicsEffect(nullptr);
        }
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

// The state's image; the plain microphone of "Ready" is drawn in the text's colour, so that it
// reads on a dark background as well as on a light one.
QPixmap statusPixmap(const QIcon& icon, const QString& name, const QPalette& palette,
                     qreal devicePixelRatio) {
    QPixmap pixmap = icon.pixmap(QSize(24, 24), devicePixelRatio);
    if (name == u"Icon") {
        QPainter painter(&pixmap);
        // SourceIn keeps the alpha of the image and replaces its colour, so the fill colours the
        // drawn shape and leaves the transparent parts transparent. The rectangle is in device
        // pixels while the painter works in logical ones: at a ratio of 2 it is 48 wide over a
        // pixmap 24 wide, which still covers all of it.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), palette.color(QPalette::WindowText));
    }
    return pixmap;
}

} // namespace

// The labels and caps whose text depends on the state are created empty here; the refresh() at the
// end fills them, so it has to come after every widget exists. Both callbacks are copied into the
// connections and are called without a check, so they must not be empty.
BottomBarView::BottomBarView(WhisperState& whisperState, KeyboardManager& keyboardManager,
                             ModeManager& modeManager, AxManager& axManager, std::function<void()> onToggle,
                             std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), whisperState_(whisperState), keyboardManager_(keyboardManager),
      modeManager_(modeManager), axManager_(axManager) {
    setObjectName(QStringLiteral("BottomBar"));
    setFixedHeight(barHeight);
    row_ = row(this, gap, 0);
    row_->setContentsMargins(15, 1, 15, 0);

    left_ = new QWidget(this);
    auto* leftRow = row(left_, gap, 0);
    status_ = new QWidget(left_);
    auto* statusRow = row(status_, gap, 0);
    statusIcon_ = new QLabel(status_);
    statusText_ = new QLabel(status_);
    statusText_->setTextFormat(Qt::PlainText);
    progress_ = new QLabel(status_);
    // A fixed width keeps the parts to the right in place while the number grows from "9%" to
    // "10%" and "100%".
    progress_->setFixedWidth(36);
    progress_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    statusRow->addWidget(statusIcon_);
    statusRow->addWidget(statusText_);
    statusRow->addWidget(progress_);
    activeApp_ = new QWidget(left_);
    auto* appRow = row(activeApp_, gap, 0);
    activeAppIconLabel_ = new QLabel(activeApp_);
    activeAppIconLabel_->setFixedSize(24, 24);
    activeAppNameLabel_ = new QLabel(activeApp_);
    activeAppNameLabel_->setTextFormat(Qt::PlainText);
    appRow->addWidget(activeAppIconLabel_);
    appRow->addWidget(activeAppNameLabel_);
    appRow->addStretch();
    modeButton_ = new HoverPlate(4, left_);
    modeButton_->setObjectName(QStringLiteral("modeButton"));
    // It narrows as far as its name can.
    modeButton_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The plate calls this when the pointer enters, so the answer follows the state at that moment
    // and not the one at construction.
    modeButton_->setHoverAllowed(
        [this] { return BottomBarRules::look(whisperState_.currentState()).modeButtonHighlights; });
    auto* modeRow = row(modeButton_, gap, 4);
    modeName_ = new ModeNameLabel(modeButton_);
    modeKeyCap_ = new KeyCap(QString(), modeButton_);
    modeKeyCap_->setClickable(true);
    modeRow->addWidget(modeName_);
    modeRow->addWidget(modeKeyCap_);
    modeDivider_ = divider(left_);
    leftRow->addWidget(status_);
    leftRow->addWidget(activeApp_);
    leftRow->addWidget(modeButton_);
    leftRow->addWidget(modeDivider_);

    right_ = new QWidget(this);
    auto* rightRow = row(right_, gap, 0);
    buttons_ = new QWidget(right_);
    auto* buttonsRow = row(buttons_, gap, 0);
    transcribeButton_ = new HoverPlate(4, buttons_);
    transcribeButton_->setObjectName(QStringLiteral("transcribeButton"));
    auto* transcribeRow = row(transcribeButton_, gap, 4);
    transcribeText_ = buttonText(QString(), transcribeButton_);
    transcribeKeyCap_ = new KeyCap(QString(), transcribeButton_);
    transcribeRow->addWidget(transcribeText_);
    transcribeRow->addWidget(transcribeKeyCap_);
    cancelButton_ = new HoverPlate(6, buttons_);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    auto* cancelRow = row(cancelButton_, gap, 4);
    cancelText_ = buttonText(QString(), cancelButton_);
    cancelKeyCap_ = new KeyCap(QString(), cancelButton_);
    cancelRow->addWidget(cancelText_);
    cancelRow->addWidget(cancelKeyCap_);
    buttonsRow->addWidget(transcribeButton_);
    buttonsRow->addWidget(divider(buttons_));
    buttonsRow->addWidget(cancelButton_);

    hints_ = new QWidget(right_);
    hints_->setMinimumWidth(400);
    auto* hintsRow = row(hints_, 6, 0);
    hintsRow->addStretch();
    hintsRow->addWidget(buttonText(QStringLiteral("Navigate"), hints_));
    hintsRow->addWidget(new KeyCap(QStringLiteral("↑"), hints_));
    hintsRow->addWidget(new KeyCap(QStringLiteral("↓"), hints_));
    hintsRow->addWidget(divider(hints_));
    hintsRow->addWidget(buttonText(QStringLiteral("Select Mode"), hints_));
    hintsRow->addWidget(new KeyCap(QStringLiteral("Enter"), hints_));
    hintsRow->addWidget(divider(hints_));
    hintsRow->addWidget(buttonText(QStringLiteral("Back"), hints_));
    backKeyCap_ = new KeyCap(QString(), hints_);
    hintsRow->addWidget(backKeyCap_);
    rightRow->addWidget(buttons_);
    rightRow->addWidget(hints_);

    // refresh() sets the stretch by position: 0 and 3 are the two empty stretches, 1 is left_ and
    // 2 is right_. Adding or moving an item here means changing those indexes too.
    row_->addStretch(1);
    row_->addWidget(left_);
    row_->addWidget(right_);
    row_->addStretch(1);

    connect(transcribeButton_, &HoverPlate::clicked, this, [onToggle] {
        Logging::debug({"Toggle recording button"});
        onToggle();
    });
    connect(cancelButton_, &HoverPlate::clicked, this, [onCancel] { onCancel(); });
    // The button and the key cap inside it are two separate targets. A click on the plate or the
    // name emits modeSwitchViewRequested, while a click on the cap posts modeChangeShow; the cap
    // accepts its own mouse press, so one click does not trigger both.
    connect(modeButton_, &HoverPlate::clicked, this, &BottomBarView::modeSwitchViewRequested);
    connect(modeKeyCap_, &KeyCap::clicked, this,
            [] { postNotification(AppEvent::modeChangeShow, QVariant(true)); });
    connect(&whisperState_, &WhisperState::currentStateChanged, this, &BottomBarView::refresh);
    connect(&whisperState_, &WhisperState::activeTranscribeProgressChanged, this, &BottomBarView::refresh);
    connect(&keyboardManager_, &KeyboardManager::shortcutDescriptionsChanged, this, &BottomBarView::refresh);

    // Only the interval is set here. The timer starts with the first show, so a bar that was never
    // shown does not read the front application.
    updateTimer_.setInterval(1000);
    connect(&updateTimer_, &QTimer::timeout, this, &BottomBarView::updateActiveAppIfNeeded);
    refresh();
}

// Changes only what the bar displays, and an unchanged value costs no refresh. The bar does not
// set the flag itself when the mode button is clicked; it waits for this call.
void BottomBarView::setShowModeSwitchView(bool shown) {
    if (shown != showModeSwitchView_) {
        showModeSwitchView_ = shown;
        refresh();
    }
}

void BottomBarView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The "Ready" image has the text colour painted into its pixels, so a new palette reaches it
    // only when the pixmap is made again.
    if (event->type() == QEvent::PaletteChange) {
        refresh();
    }
}

// Safe to repeat at any time on the main thread, as it derives everything from the managers and
// the stored members. It does not start a read of the front application, it shows the last name
// and icon that arrived.
void BottomBarView::refresh() {
    const RecordingState state = whisperState_.currentState();
    const BottomBarLook look = BottomBarRules::look(state);
    const bool parla = modeManager_.isParlaModeActive();
    statusIcon_->setPixmap(
        statusPixmap(statusIcon(look.statusIcon), look.statusIcon, palette(), devicePixelRatioF()));
    statusText_->setText(look.statusText);
    progress_->setText(BottomBarRules::progressText(whisperState_.activeTranscribeProgress()));
    progress_->setVisible(look.showsProgress);
    status_->setVisible(!parla);
    activeApp_->setVisible(parla);
    activeAppNameLabel_->setText(activeAppName_);
    activeAppIconLabel_->setPixmap(activeAppIcon_.pixmap(QSize(24, 24), devicePixelRatioF()));
    // In the Parla mode the application's name fills the left and the buttons go to the right;
    // otherwise the row sits in the middle.
    row_->setStretch(0, parla ? 0 : 1);
    row_->setStretch(1, parla ? 1 : 0);
    row_->setStretch(3, parla ? 0 : 1);

    const Mode mode = modeManager_.activeMode();
    const bool modeButton =
        BottomBarRules::showsModeButton(showModeSwitchView_, static_cast<int>(modeManager_.modes().size()));
    modeName_->setFullText(mode.name);
    // The name's size hint depends on the full text, so the layout has to be told to ask for it
    // again.
    modeName_->updateGeometry();
    modeButton_->setAccessibleName(mode.name);
    modeKeyCap_->setLabel(keyboardManager_.changeModeShortcutDescription());
    modeButton_->setVisible(modeButton);
    modeDivider_->setVisible(modeButton);
    // The hover permission is asked only when the pointer enters, so a plate that was lit before
    // processing began would stay lit under a resting pointer. Once highlights are allowed again,
    // it lights at the next entry.
    if (!look.modeButtonHighlights) {
        modeButton_->setHovered(false);
    }

    transcribeText_->setText(look.transcribeButtonText);
    transcribeButton_->setAccessibleName(look.transcribeButtonText);
    cancelButton_->setAccessibleName(look.cancelButtonText);
    transcribeKeyCap_->setLabel(keyboardManager_.toggleShortcutDescription());
    cancelText_->setText(look.cancelButtonText);
    cancelKeyCap_->setLabel(keyboardManager_.cancelShortcutDescription());
    // Going back from the switcher shows the same shortcut as cancelling, so both caps follow one
    // description.
    backKeyCap_->setLabel(keyboardManager_.cancelShortcutDescription());
    buttons_->setVisible(!showModeSwitchView_);
    hints_->setVisible(showModeSwitchView_);
    // The two halves are dimmed and not the bar itself, so the line that paintEvent draws along
    // the top keeps its strength.
    setOpacity(left_, look.opacity);
    setOpacity(right_, look.opacity);
}

void BottomBarView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startUpdateTimer();
}

void BottomBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The line takes the top pixel row, which the top margin of 1 set in the constructor keeps
    // free of widgets.
    painter.fillRect(QRect(0, 0, width(), 1), KitColors::textAt(palette(), 0.15));
}

// Reads at once, so the name does not wait for the first tick, which comes a full 1000 ms later.
// Showing the bar again restarts that second.
void BottomBarView::startUpdateTimer() {
    updateTimer_.stop();
    updateActiveApp();
    updateTimer_.start();
}

void BottomBarView::updateActiveAppIfNeeded() {
    // The timer goes on ticking in other states and modes; this test turns those ticks into
    // nothing, so no read is started for a name that need not be kept current.
    if (whisperState_.currentState() == RecordingState::recording && modeManager_.isParlaModeActive()) {
        updateActiveApp();
    }
}

// Starts a read and returns without waiting. The flag is set before the start and cleared in
// applyActiveApp, both on the main thread, so it needs no lock. A request that comes during a read
// is dropped and not queued: if a read takes 3 seconds, the ticks in between add no further ones.
void BottomBarView::updateActiveApp() {
    if (readingActiveApp_) {
        return;
    }
    readingActiveApp_ = true;
    // The worker only carries this pointer along; it is tested and followed on the main thread,
    // where the view is also destroyed. The manager is passed separately so that the worker does
    // not reach through the view. getWorkspaceApplication therefore has to work off the main
    // thread.
    QPointer<BottomBarView> self(this);
    AxManager* axManager = &axManager_;
    reads_.start([self, axManager] {
        const std::optional<WorkspaceApplication> application = axManager->getWorkspaceApplication();
        // With qApp as the context the inner function runs in the main event loop, even when the
        // view has gone in the meantime; then the pointer is null and the result is discarded.
        QMetaObject::invokeMethod(
            qApp,
            [self, application] {
                if (self) {
                    self->applyActiveApp(application);
                }
            },
            Qt::QueuedConnection);
    });
}

const QIcon& BottomBarView::statusIcon(const QString& name) {
    // The name is the file name without its ending: "IconWorking" loads ":/icons/IconWorking.svg"
    // on first use and comes from the map afterwards. The returned reference stays valid when
    // further icons are added, since std::map does not move its elements.
    auto found = statusIcons_.find(name);
    if (found == statusIcons_.end()) {
        found = statusIcons_.emplace(name, QIcon(QStringLiteral(":/icons/") + name + QStringLiteral(".svg")))
                    .first;
    }
    return found->second;
}

void BottomBarView::applyActiveApp(const std::optional<WorkspaceApplication>& application) {
    // Cleared whether or not an application was found, as otherwise an empty result would block
    // every later read. Name and icon are stored before refresh(), which displays both.
    readingActiveApp_ = false;
    activeAppName_ = BottomBarRules::activeAppName(application);
    if (application) {
        if (const auto icon = axManager_.getFrontmostApplicationIcon()) {
            activeAppIcon_ = *icon;
        }
    }
    refresh();
}
