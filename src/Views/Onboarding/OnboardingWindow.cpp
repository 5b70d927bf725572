/*
 * Hosts the onboarding view in a scroll area and fits the window's height to the page. present()
 * sets the size on its first call; later page changes can enlarge the window through fitToPage but
 * do not shrink it. The callback given to the view closes the window, which also deletes it.
 */
#include "Views/Onboarding/OnboardingWindow.h"

#include "Views/Kit/WindowFit.h"
#include "Views/Onboarding/OnboardingView.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

OnboardingWindow::OnboardingWindow(OnboardingContext context, QWidget* parent)
    : QWidget(parent), scroll_(new QScrollArea),
      view_(new OnboardingView(std::move(context), [this] { close(); })) {
    setWindowTitle(title);
    setObjectName(QStringLiteral("Onboarding"));
    setAttribute(Qt::WA_DeleteOnClose);
    scroll_->setWidget(view_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    // Never narrower than the pages beside the scroll bar: they scroll only up and down.
    setMinimumWidth(OnboardingView::contentWidth + scroll_->verticalScrollBar()->sizeHint().width());
    // The view showed its first page in its constructor, before this connection, so that page is
    // sized by present().
    connect(view_, &OnboardingView::pageChanged, this, [this] {
        // The new page's size is known once its layout has run.
        QTimer::singleShot(0, this, &OnboardingWindow::fitToPage);
    });
}

void OnboardingWindow::present() {
    // Later calls only bring the window forward and keep the size the user may have given it.
    if (!placed_) {
        placed_ = true;
        WindowFit::resizeToFit(
            this, {OnboardingView::contentWidth + scroll_->verticalScrollBar()->sizeHint().width(),
                   view_->sizeHint().height()});
    }
    show();
    raise();
    activateWindow();
}

void OnboardingWindow::fitToPage() {
    if (view_->sizeHint().height() > height()) {
        WindowFit::resizeToFit(this, {width(), view_->sizeHint().height()});
    }
}
