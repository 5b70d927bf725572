/*
 * The public calls and the timer all end in setShown(), which runs one opacity animation on a
 * graphics effect. shown_ changes at once, ahead of the fade, and shownChanged() is emitted only
 * when the state really changes.
 */
#include "Views/Kit/SavedIndicator.h"

#include "Views/Kit/KitColors.h"
#include "Views/Kit/SymbolView.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>

SavedIndicator::SavedIndicator(QWidget* parent, std::chrono::milliseconds hideAfter)
    : QWidget(parent), opacity_(new QGraphicsOpacityEffect(this)),
      fade_(new QPropertyAnimation(opacity_, "opacity", this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 8, 2);
    layout->setSpacing(4);
    layout->addWidget(new SymbolView(QStringLiteral("checkmark.circle.fill"), 14, this));
    auto* label = new QLabel(QStringLiteral("Saved"), this);
    label->setContentsMargins(0, 0, 0, 1);
    layout->addWidget(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // The effect covers the icon and the text as well as the painted background, so they fade
    // together. Opacity 0 matches shown_ starting as false.
    opacity_->setOpacity(0);
    setGraphicsEffect(opacity_);
    fade_->setDuration(250);
    fade_->setEasingCurve(QEasingCurve::InOutQuad);

    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(hideAfter);
    connect(&hideTimer_, &QTimer::timeout, this, &SavedIndicator::hideSaved);
}

void SavedIndicator::showSaved() {
    setShown(true);
    // Starting a running timer restarts it, even when setShown() had nothing to do: with a wait of
    // 3 s, a second call after 2 s hides the badge at 5 s.
    hideTimer_.start();
}

void SavedIndicator::hideSaved() {
    hideTimer_.stop();
    setShown(false);
}

void SavedIndicator::setShown(bool shown) {
    if (shown == shown_) {
        return;
    }
    shown_ = shown;
    fade_->stop();
    // Starting from the current opacity lets a fade reversed midway, say at 0.4, turn back without
    // a jump.
    fade_->setStartValue(opacity_->opacity());
    fade_->setEndValue(shown ? 1.0 : 0.0);
    fade_->start();
    Q_EMIT shownChanged(shown);
}

void SavedIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(KitColors::textAt(palette(), 0.08));
    const qreal radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}
