/*
 * Shows the modes as a column of clickable cards and draws the mark of the active one.
 * Notifications about modes and signals about models lead to rebuild(), which asks
 * modeListEntries() for the current entries, compares them with shown_ and builds new cards only
 * when something differs. A click on a card emits selected() with that card's mode; acting on it
 * is left to the receiver.
 */
#include "Views/ModeEditor/ModeList.h"

#include "Core/AppEvents.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/LayoutRows.h"
#include "Views/Kit/SettingsCard.h"
#include "Views/Kit/SymbolView.h"
#include "Views/ModeEditor/FittedLabel.h"
#include "Views/ModeEditor/ModeListEntries.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// One mode's card; the whole card is the button.
class ModeCard : public QAbstractButton {
public:
    // Lays out the icon (Parla mode only), name and active mark in one line, the subtitle below
    // and the arrow at the trailing edge. The card is built for one entry and does not follow
    // later changes; the list replaces it instead.
    explicit ModeCard(const ModeListEntry& entry, QWidget* parent) : QAbstractButton(parent) {
        setAccessibleName(entry.mode.name);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(SettingsCard::padding, SettingsCard::padding, SettingsCard::padding,
                                SettingsCard::padding);
        auto* column = new QVBoxLayout;
        column->setSpacing(0);
        auto* first = new QHBoxLayout;
        first->setSpacing(4);
        first->setContentsMargins(0, 0, 0, 2);
        if (entry.isParlaMode) {
            auto* icon = new SymbolView(QStringLiteral("ApplicationIcon"), 14, this);
            icon->setColorRole(QPalette::WindowText);
            first->addWidget(icon);
        }
        auto* name = new FittedLabel(entry.mode.name, Qt::ElideRight, this);
        QFont bold = name->font();
        bold.setPixelSize(14);
        bold.setBold(true);
        name->setFont(bold);
        first->addWidget(name);
        if (entry.isActive) {
            first->addWidget(new ActiveModeMark(this));
        }
        first->addStretch(1);
        column->addLayout(first);
        column->addWidget(new FittedLabel(entry.subtitle, Qt::ElideRight, this));
        row->addLayout(column, 1);
        row->addWidget(new SymbolView(QStringLiteral("chevron.right"), 14, this));
        // The children lie on top of the card and would take the mouse from it. findChildren()
        // also reaches nested ones, such as the label inside the active mark, so this has to come
        // after the last child is made.
        for (QWidget* child : findChildren<QWidget*>()) {
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }

    // As wide as the page gives (a button would not shrink below its whole name).
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half pixel puts the middle of the 1-pixel outline at 0.5, so that it covers the
        // outermost row of pixels exactly instead of blurring over two.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), SettingsCard::cornerRadius,
                            SettingsCard::cornerRadius);
        // A press outweighs the pointer being over the card, which outweighs rest: 0.12, 0.08,
        // 0.05.
        painter.fillPath(path, KitColors::textAt(palette(), isDown() ? 0.12 : (underMouse() ? 0.08 : 0.05)));
        painter.setPen(
            QPen(hasFocus() ? KitColors::accent(palette()) : KitColors::textAt(palette(), 0.25), 1));
        painter.drawPath(path);
    }
    // The fill depends on underMouse(), so the card is painted again when the pointer comes or
    // goes.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
};

} // namespace

ModeList::ModeList(ModeManager& modeManager, ModelManager& modelManager, QWidget* parent)
    : QWidget(parent), modeManager_(modeManager), modelManager_(modelManager), rows_(new QVBoxLayout(this)) {
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(8);
    modeStateObservation_ =
        observeNotificationScoped(AppEvent::modeStateUpdated, [this](const QVariant&) { rebuild(); });
    connect(&modelManager_, &ModelManager::customModelsChanged, this, &ModeList::rebuild);
    // A model's file coming or going changes the line under its modes.
    connect(&modelManager_, &ModelManager::downloadStateChanged, this, &ModeList::rebuild);
    rebuild();
}

// When nothing shown has changed the cards stay, and with them the keyboard focus and a press in
// progress.
void ModeList::rebuild() {
    std::vector<ModeListEntry> entries = modeListEntries(modeManager_, modelManager_);
    if (entries == shown_) {
        return;
    }
    shown_ = std::move(entries);
    removeRowsLater(rows_);
    for (const ModeListEntry& entry : shown_) {
        auto* card = new ModeCard(entry, this);
        // The mode is copied into the handler, so a click does not depend on shown_, which the
        // next rebuild replaces.
        connect(card, &QAbstractButton::clicked, this, [this, mode = entry.mode] { Q_EMIT selected(mode); });
        rows_->addWidget(card);
    }
}

QList<QAbstractButton*> ModeList::rows() const {
    QList<QAbstractButton*> cards;
    for (int i = 0; i < rows_->count(); ++i) {
        if (auto* card = qobject_cast<QAbstractButton*>(rows_->itemAt(i)->widget());
            card && !card->isHidden()) {
            cards << card;
        }
    }
    return cards;
}

ActiveModeMark::ActiveModeMark(QWidget* parent) : QWidget(parent) {
    setToolTip(QStringLiteral("This is the active mode"));
    auto* row = new QHBoxLayout(this);
    // On the left 6 pixels of edge, 6 for the dot and 4 of gap: the text starts at 16.
    row->setContentsMargins(6 + 6 + 4, 2, 6, 2);
    auto* text = new QLabel(QStringLiteral("ACTIVE"), this);
    QFont font = text->font();
    font.setPixelSize(10);
    font.setWeight(QFont::Medium);
    text->setFont(font);
    row->addWidget(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

qreal ActiveModeMark::backgroundOpacity(const QPalette& palette) {
    return KitColors::isDark(palette) ? 0.2 : 0.1;
}

void ActiveModeMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath patch;
    patch.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(patch, QColor(0, 0, 0, qRound(255 * backgroundOpacity(palette()))));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x34, 0xc7, 0x59));
    // Centred vertically: in a mark 18 pixels high the dot reaches from 6 to 12.
    painter.drawEllipse(QRectF(6, height() / 2.0 - 3, 6, 6));
}
