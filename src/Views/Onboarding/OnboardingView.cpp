/*
 * Shows one page at a time and replaces it when the flow's tab changes. Pages get callbacks into
 * flow_; a move there emits selectedTabChanged, which runs showPage, often while the old page is
 * still inside its own handler. Each page is built from the context kept here.
 */
#include "Views/Onboarding/OnboardingView.h"

#include "Views/Onboarding/AccessibilityPage.h"
#include "Views/Onboarding/AppMenuPage.h"
#include "Views/Onboarding/AudioDevicePage.h"
#include "Views/Onboarding/CompletionPage.h"
#include "Views/Onboarding/DictationPage.h"
#include "Views/Onboarding/LanguagePage.h"
#include "Views/Onboarding/ModelPage.h"

#include <QVBoxLayout>

OnboardingView::OnboardingView(OnboardingContext context, std::function<void()> closeAction, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), flow_(std::move(closeAction)),
      layout_(new QVBoxLayout(this)) {
    setFixedWidth(contentWidth);
    layout_->setContentsMargins(pagePadding, pagePadding, pagePadding, pagePadding);
    connect(&flow_, &OnboardingFlow::selectedTabChanged, this, &OnboardingView::showPage);
    // The flow signals only moves, so the first page has to be shown directly.
    showPage(flow_.selectedTab());
}

void OnboardingView::showPage(int tab) {
    if (page_) {
        // A page's own button or event leads here: it goes once that is handled.
        page_->hide();
        // Deletion waits for the event loop, so the old page leaves the layout now and does not
        // share the column with its successor.
        layout_->removeWidget(page_);
        page_->deleteLater();
    }
    page_ = makePage(tab);
    layout_->addWidget(page_);
    page_->show();
    Q_EMIT pageChanged(page_);
}

QWidget* OnboardingView::makePage(int tab) {
    const auto next = [this] { flow_.nextPage(); };
    const auto back = [this] { flow_.previousPage(); };
    switch (tab) {
    case OnboardingFlow::accessibility:
        return new AccessibilityPage(context_, next);
    case OnboardingFlow::language:
        return new LanguagePage(context_, flow_, next);
    case OnboardingFlow::model:
        return new ModelPage(context_, next, back);
    case OnboardingFlow::microphone:
        return new AudioDevicePage(context_, next, back);
    case OnboardingFlow::dictation:
        return new DictationPage(context_, next, back);
    case OnboardingFlow::trayMenu:
        return new AppMenuPage(context_, next, back);
    // Of the tabs the flow can select, only completion is left here; its callback passes on
    // whether the setting was written.
    default:
        return new CompletionPage(context_, [this] { return flow_.completeOnboarding(); });
    }
}
