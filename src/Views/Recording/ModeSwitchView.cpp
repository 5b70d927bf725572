/*
 * Builds a row widget for each mode and turns clicks and keys into one signal. setModes() creates
 * the rows and gives their keys to the selection in the same order; from then on the selection
 * decides what is lit, and showHighlight() copies that to the rows after each change. Clicks, Alt
 * digits and Return all end in select(), which emits modeSelected(). The view does not activate a
 * mode itself.
 */
#include "Views/Recording/ModeSwitchView.h"

#include "Modes/Mode.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/Symbols.h"
#include "Views/Recording/HoverPlate.h"
#include "Views/Recording/KeyCap.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <array>

namespace {

// X11 key codes of the digit row, index = digit, so that Alt+Shift+1 (and layouts whose digits
// need Shift) still reach the row.
constexpr std::array<quint32, 10> digitKeyCodes{19, 10, 11, 12, 13, 14, 15, 16, 17, 18};

// The mark of an inactive mode: an empty circle at 60 %.
class EmptyCircle : public QWidget {
public:
    explicit EmptyCircle(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(KitColors::textAt(palette(), 0.6), 1.5));
        // The inset keeps the 1.5-pixel pen inside the widget: 16 - 3 leaves a circle 13 wide,
        // whose outer edge lies 0.75 from the border.
        painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
};

QWidget* activeMark(bool active, QWidget* parent) {
    if (!active) {
        return new EmptyCircle(parent);
    }
    auto* mark = new QLabel(parent);
    mark->setPixmap(Symbols::pixmap(QStringLiteral("checkmark.circle.fill"),
                                    parent->palette().color(QPalette::WindowText), 16,
                                    parent->devicePixelRatioF()));
    mark->setAccessibleName(QStringLiteral("Active"));
    return mark;
}

} // namespace

ModeSwitchView::ModeSwitchView(QWidget* parent) : QWidget(parent), list_(new QVBoxLayout) {
    // The view takes no focus; keys reach it through handleKey() and the navigate functions.
    setFocusPolicy(Qt::NoFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 8, 16, 8);
    list_->setSpacing(2);
    outer->addLayout(list_);
    outer->addStretch();
}

void ModeSwitchView::setModes(const std::vector<Mode>& modes, const QString& activeKey) {
    // With "a" active and one mode "a" named "Mail" this is "a", "a", "Mail". An equal list means
    // equal rows, so a repeated call returns early and leaves the rows and the highlight as they
    // are.
    QStringList signature{activeKey};
    for (const Mode& mode : modes) {
        signature << mode.key << mode.name;
    }
    if (signature == shownModes_) {
        return;
    }
    shownModes_ = signature;
    // A row may be the sender of the click that changed the modes: it goes once that is over.
    for (HoverPlate* row : rows_) {
        // Deletion waits for the event loop, so the old row is hidden at once and takes no room
        // beside the new ones.
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    QStringList keys;
    for (std::size_t position = 0; position < modes.size(); ++position) {
        const Mode& mode = modes[position];
        keys.append(mode.key);
        auto* row = new HoverPlate(8, this);
        row->setObjectName(QStringLiteral("modeRow-") + mode.key);
        row->setMinimumWidth(200);
        // The row's light comes from the selection, which clears the pointer's with each key.
        row->setHoverAllowed([] { return false; });
        row->setAccessibleName(mode.name);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 8, 8, 8);
        auto* cap = new KeyCap(QStringLiteral("Alt+") + QString::number(position + 1), row);
        cap->setClickable(true);
        auto* name = new QLabel(row);
        name->setTextFormat(Qt::PlainText);
        name->setText(mode.name);
        layout->addWidget(cap);
        layout->addWidget(name);
        layout->addStretch();
        layout->addWidget(activeMark(mode.key == activeKey, row));
        // A copy for the lambdas, since `mode` refers into the caller's vector, which may be gone
        // when a click comes.
        const QString key = mode.key;
        connect(cap, &KeyCap::clicked, this, [this, key] { select(key); });
        connect(row, &HoverPlate::clicked, this, [this, key] { select(key); });
        connect(row, &HoverPlate::hoverChanged, this, [this, key](bool hovering) {
            selection_.setRowHover(key, hovering);
            showHighlight();
        });
        list_->addWidget(row);
        rows_.push_back(row);
    }
    // Must come before showHighlight(), which looks up a key for each row by position.
    selection_.setKeys(keys);
    showHighlight();
}

void ModeSwitchView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Also clears any pointer light left over from the last showing.
    selection_.setHoverIndex(0);
    showHighlight();
}

// Relies on rows_ and the selection's keys having the same length and order, as setModes() leaves
// them.
void ModeSwitchView::showHighlight() {
    for (std::size_t position = 0; position < rows_.size(); ++position) {
        rows_[position]->setHighlighted(
            selection_.isHighlighted(selection_.keys().at(static_cast<qsizetype>(position))));
    }
}

void ModeSwitchView::navigateUp() {
    selection_.navigateUp();
    showHighlight();
}

void ModeSwitchView::navigateDown() {
    selection_.navigateDown();
    showHighlight();
}

void ModeSwitchView::submitHoveredMode() {
    select(selection_.submitted());
}

std::optional<int> ModeSwitchView::altDigit(const QKeyEvent& event) {
    // Other modifiers may be held as well, so Alt+Shift+1 passes.
    if (!event.modifiers().testFlag(Qt::AltModifier)) {
        return std::nullopt;
    }
    // The key values of the digits are consecutive: Key_3 - Key_0 is 3.
    if (event.key() >= Qt::Key_0 && event.key() <= Qt::Key_9) {
        return event.key() - Qt::Key_0;
    }
    for (std::size_t digit = 0; digit < digitKeyCodes.size(); ++digit) {
        // Code 0 means that the event carries no key position. Code 12 stands at index 3, so that
        // key counts as 3 even when Shift makes it another character.
        if (event.nativeScanCode() != 0 && event.nativeScanCode() == digitKeyCodes[digit]) {
            return static_cast<int>(digit);
        }
    }
    return std::nullopt;
}

bool ModeSwitchView::handleKey(const QKeyEvent& event) {
    const auto digit = altDigit(event);
    if (!digit) {
        return false;
    }
    const auto key = selection_.forDigit(*digit);
    if (!key) {
        // Alt+0 and digits past the last row are not consumed, so the caller can still use them.
        return false;
    }
    select(key);
    return true;
}

// The common end of clicks, digits and Return; without a key nothing is emitted.
void ModeSwitchView::select(const std::optional<QString>& key) {
    if (key) {
        Q_EMIT modeSelected(*key);
    }
}
