/*
 * Puts the content in a column, the column between two stretches on a page, and the page in the
 * scroll area. In a viewport 750 wide the column gets 550 and each stretch 100; the content has
 * 526 after the padding.
 */
#include "Views/Kit/SettingsScrollView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// As wide as the column wants when there is room, narrower when there is not.
class Column final : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override {
        // The stretches take all the surplus width, so a column asking only for its content's
        // width would never grow to columnWidth.
        QSize size = QWidget::sizeHint();
        size.setWidth(SettingsScrollView::columnWidth);
        return size;
    }
};

} // namespace

SettingsScrollView::SettingsScrollView(QWidget* content, QWidget* parent)
    : QScrollArea(parent), content_(content) {
    setFrameShape(QFrame::NoFrame);
    // Makes the page follow the viewport's size, which the centring depends on.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);

    auto* page = new QWidget;
    page->setBackgroundRole(QPalette::Window);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new Column(page);
    column->setMaximumWidth(columnWidth);
    column->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->addWidget(content_);
    stack->addStretch(1);
    row->addStretch(1);
    row->addWidget(column);
    row->addStretch(1);
    // Comes last because the page needs its layout before it is set; the scroll area then owns the
    // page and all inside it.
    setWidget(page);
}
