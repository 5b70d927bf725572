/*
 * A help button that opens a popover with its text and closes it again. toggleInfo() makes a new
 * InfoPopover for each opening, and present() sizes, places and shows it. The popover is deleted
 * when it closes, which clears the button's guarded pointer, so isShowingInfo() needs no flag of
 * its own. The popover's mousePressEvent() keeps the press that closes it from reaching the
 * button.
 */
#include "Views/Kit/InfoButtonView.h"

#include "Views/Kit/KitColors.h"
#include "Views/Kit/Symbols.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

// The anchor is also the parent, so the popover cannot outlive the widget it is placed by.
InfoPopover::InfoPopover(const QString& text, QWidget* anchor)
    : QFrame(anchor, Qt::Popup), label_(new QLabel(text, this)), anchor_(anchor) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label_);
    setFixedWidth(300);
}

QString InfoPopover::text() const {
    return label_->text();
}

void InfoPopover::present() {
    // The size must be settled first, because the placing below uses width() and height().
    adjustSize();
    const QRect anchor(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
    QScreen* screen = anchor_->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(anchor.topLeft(), QSize(1, 1));
    // Beside the button: to its leading side, or its trailing side where there is no room.
    int x = anchor.left() - width() - 4;
    // With the button's left edge at 200, x is 200 - 300 - 4 = -104; on a screen that starts at 0
    // the popover then goes to the right of the button.
    if (x < available.left()) {
        x = anchor.right() + 4;
    }
    int y = anchor.center().y() - height() / 2;
    // The inner qMax keeps the upper bound from falling below the lower one when the popover is
    // larger than the screen; its left or top edge then stays in view.
    x = qBound(available.left(), x, qMax(available.left(), available.right() - width()));
    y = qBound(available.top(), y, qMax(available.top(), available.bottom() - height()));
    move(x, y);
    show();
}

void InfoPopover::mousePressEvent(QMouseEvent* event) {
    // A click on the button that opened it only closes it, rather than opening it again.
    if (!rect().contains(event->position().toPoint()) &&
        QRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size())
            .contains(event->globalPosition().toPoint())) {
        // Qt would otherwise replay the closing press to the widget under the mouse, and the
        // button would open a new popover.
        setAttribute(Qt::WA_NoMouseReplay);
    }
    QFrame::mousePressEvent(event);
}

InfoButtonView::InfoButtonView(const QString& infoText, QWidget* parent)
    : QAbstractButton(parent), infoText_(infoText) {
    setAccessibleName(QStringLiteral("Help"));
    setAccessibleDescription(infoText);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &InfoButtonView::toggleInfo);
}

void InfoButtonView::toggleInfo() {
    if (isShowingInfo()) {
        popover_->close();
        return;
    }
    popover_ = new InfoPopover(infoText_, this);
    popover_->present();
}

void InfoButtonView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor color = KitColors::secondary(palette());
    if (isDown() || isShowingInfo()) {
        color = palette().color(QPalette::WindowText);
    }
    // At the size hint of 20 by 20 the 16-pixel symbol starts at (2, 2).
    const QPixmap symbol =
        Symbols::pixmap(QStringLiteral("questionmark.circle"), color, 16, devicePixelRatioF());
    painter.drawPixmap(QPoint((width() - 16) / 2, (height() - 16) / 2), symbol);
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(KitColors::accent(palette()), 1.5));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}
