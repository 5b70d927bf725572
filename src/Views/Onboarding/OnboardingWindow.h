#pragma once

// The first-run window: the onboarding's pages in a window of their width (and never narrower),
// as tall as the page needs and no taller than its screen (the page then scrolls). Finishing closes it;
// closing it any other way stores nothing. It deletes itself when closed. Main thread.

#include "Views/Onboarding/OnboardingContext.h"

#include <QWidget>

class OnboardingView;
class QScrollArea;

class OnboardingWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Welcome to parlavinetto");

    explicit OnboardingWindow(OnboardingContext context, QWidget* parent = nullptr);

    OnboardingView* view() const { return view_; }
    // Shows the window centred on its screen, or brings it to the front.
    void present();

private:
    void fitToPage();

    QScrollArea* scroll_;
    OnboardingView* view_;
    bool placed_ = false;
};
