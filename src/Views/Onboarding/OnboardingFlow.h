#pragma once

// The onboarding's page order and the three actions the pages are given: the next page, the
// previous page and finishing. Finishing stores `completedOnboarding` and only then closes the
// window; a window closed any other way stores nothing, so the next start begins again at the
// first page. The flow also remembers, for the life of the window, whether the language page
// has already detected the user's language, so that coming back to it keeps the user's choice.
// Main thread.

#include <QObject>
#include <functional>

class OnboardingFlow : public QObject {
    Q_OBJECT
public:
    enum Page { accessibility, language, model, microphone, dictation, trayMenu, completion, pageCount };

    // `closeAction` closes the window that shows the flow; none leaves it where it is.
    explicit OnboardingFlow(std::function<void()> closeAction = {}, QObject* parent = nullptr);

    int selectedTab() const { return selectedTab_; }
    // One page on; nothing on the last page.
    void nextPage();
    // One page back; nothing on the first page.
    void previousPage();
    // Stores that onboarding is completed, then closes the window. False, and the window stays,
    // when the setting could not be written.
    bool completeOnboarding();

    bool languageDetected() const { return languageDetected_; }
    void setLanguageDetected() { languageDetected_ = true; }

Q_SIGNALS:
    void selectedTabChanged(int selectedTab);

private:
    void select(int tab);

    std::function<void()> closeAction_;
    int selectedTab_ = accessibility;
    bool languageDetected_ = false;
};
