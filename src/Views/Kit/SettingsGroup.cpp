/*
 * Stacks a title over a card and passes rows and dividers on to the card's layout, where they
 * appear in the order of the calls. Nothing separates rows by itself: the caller adds a divider
 * between two of them.
 */
#include "Views/Kit/SettingsGroup.h"

#include "Views/Kit/KitColors.h"

#include <QPainter>
#include <QVBoxLayout>

SettingsGroup::SettingsGroup(const QString& title, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)), card_(new SettingsCard(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(6);
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    QFont font = title_->font();
    font.setPixelSize(12);
    font.setBold(true);
    title_->setFont(font);
    // A hidden label takes neither height nor the spacing after it, so only the top margin of 8
    // remains.
    title_->setVisible(!title.isEmpty());
    layout->addWidget(title_);
    layout->addWidget(card_);
}

void SettingsGroup::addRow(QWidget* row) {
    card_->contentLayout()->addWidget(row);
}

void SettingsGroup::addDivider() {
    card_->contentLayout()->addWidget(new RowDivider(card_));
}

RowDivider::RowDivider(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The card's layout has no spacing, so this height is the whole gap: 4 clear, the line at y =
    // 4, then 4 clear.
    setFixedHeight(9);
}

void RowDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(0, 4, width(), 1), KitColors::textAt(palette(), 0.15));
}
