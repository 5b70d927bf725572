/*
 * One pass, arrange(), both measures and places: heightForWidth() runs it without moving anything
 * and setGeometry() runs it to position the items, so the same width breaks into the same lines.
 */
#include "Views/ModeEditor/FlowLayout.h"

#include <QWidget>
#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // takeAt() returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) {
        size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->widget() && item->widget()->isHidden()) {
            continue;
        }
        const QSize size = item->sizeHint();
        // QRect::right() is x + width - 1, hence the + 1: in a width of 100 with spacing 8, two
        // items of 46 share a line (54 + 46 = 100). A line's first item never wraps, however wide.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + spacing_;
            lineHeight = 0;
        }
        if (place) {
            item->setGeometry(
                QRect(QPoint(x, y), QSize(std::min(size.width(), area.width()), size.height())));
        }
        x += size.width() + spacing_;
        lineHeight = std::max(lineHeight, size.height());
    }
    // Measured from the top of rect, so the top margin is already in y.
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}
