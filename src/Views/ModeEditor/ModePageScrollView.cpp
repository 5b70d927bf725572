/*
 * Widens the frame's minimum: content 400 pixels wide, a bar of 14 and a frame of 1 need 416
 * pixels.
 */
#include "Views/ModeEditor/ModePageScrollView.h"

#include <QScrollBar>

QSize ModePageScrollView::minimumSizeHint() const {
    QSize size = SettingsScrollView::minimumSizeHint();
    const int needed =
        widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
    size.setWidth(std::max(size.width(), needed));
    return size;
}
