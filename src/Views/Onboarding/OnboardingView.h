#pragma once

// The onboarding's content: the page the flow is at, 550 pixels wide with 48 pixels around it.
// Each page is made anew when the flow comes to it and given the actions that move on and back
// (the first page has no way back; the last one finishes); the page left is deleted once the
// event that left it has been handled. Main thread.

#include "Views/Onboarding/OnboardingContext.h"
#include "Views/Onboarding/OnboardingFlow.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 550;
    static constexpr int pagePadding = 48;

    // `closeAction` closes the window that shows the view; none leaves it where it is.
    OnboardingView(OnboardingContext context, std::function<void()> closeAction = {},
                   QWidget* parent = nullptr);

    OnboardingFlow& flow() { return flow_; }
    QWidget* page() const { return page_; }

Q_SIGNALS:
    void pageChanged(QWidget* page);

private:
    void showPage(int tab);
    QWidget* makePage(int tab);

    OnboardingContext context_;
    OnboardingFlow flow_;
    QVBoxLayout* layout_;
    QPointer<QWidget> page_;
};
