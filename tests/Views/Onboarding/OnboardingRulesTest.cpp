// The onboarding's rules without widgets: the page order and its bounds, finishing, the language
// detected from the user's languages, the model page's button through a download's events, and
// the dictation page's key caps and texts.

#include "Core/AppSwitches.h"
#include "Views/Onboarding/AccessibilityPageState.h"
#include "Views/Onboarding/DictationPageState.h"
#include "Views/Onboarding/LanguageChoice.h"
#include "Views/Onboarding/ModelPageState.h"
#include "Views/Onboarding/OnboardingFlow.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Checks the flow from two sides: the page it reports and the page it last announced by signal.
// The view relies on the signal, so the two must not drift apart.
TEST(OnboardingFlow, PagesMoveOneAtATimeAndStayWithinTheFlow) {
    struct Case {
        const char* name;
        std::vector<int> moves; // +1 next, -1 back
        int expected;
    };
    // Seven pages, so six steps lead from the first to the last. The last case traced: three
    // forward reach 3, one back 2, two forward 4, two back 2, which is the model page.
    const std::vector<Case> cases = {
        {"starts at the first page", {}, OnboardingFlow::accessibility},
        {"back on the first page stays there", {-1, -1}, OnboardingFlow::accessibility},
        {"back from the language page", {+1, -1}, OnboardingFlow::accessibility},
        {"every page forward", {+1, +1, +1, +1, +1, +1}, OnboardingFlow::completion},
        {"past the last page stays there", {+1, +1, +1, +1, +1, +1, +1, +1}, OnboardingFlow::completion},
        {"back from the completion page", {+1, +1, +1, +1, +1, +1, -1}, OnboardingFlow::trayMenu},
        {"forward and back across the middle", {+1, +1, +1, -1, +1, +1, -1, -1}, OnboardingFlow::model},
    };
    for (const Case& c : cases) {
        OnboardingFlow flow;
        std::vector<int> shown;
        QObject::connect(&flow, &OnboardingFlow::selectedTabChanged, [&](int tab) { shown.push_back(tab); });
        for (const int move : c.moves) {
            move > 0 ? flow.nextPage() : flow.previousPage();
        }
        EXPECT_EQ(flow.selectedTab(), c.expected) << c.name;
        // When no signal came, the flow must still be on its first page. The check for an empty
        // list is also needed because back() must not be called on an empty vector.
        EXPECT_EQ(shown.empty() ? int(OnboardingFlow::accessibility) : shown.back(), c.expected) << c.name;
    }
}

TEST(OnboardingFlow, FinishingStoresTheSettingBeforeTheWindowCloses) {
    bool storedWhenClosed = false;
    int closes = 0;
    // This callback stands in for closing the window. It reads the setting at the moment it is
    // called, so the flag becomes true only if the setting was stored before.
    OnboardingFlow flow([&] {
        storedWhenClosed = AppSwitches::completedOnboarding.read();
        ++closes;
    });
    // The test proves nothing unless the setting starts out false.
    EXPECT_FALSE(AppSwitches::completedOnboarding.read());
    EXPECT_TRUE(flow.completeOnboarding());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(storedWhenClosed);
}

TEST(OnboardingFlow, WithoutAWindowFinishingOnlyStoresTheSetting) {
    // The close callback is optional. Without it finishing still succeeds, and the flow stays on
    // the page where it was.
    OnboardingFlow flow;
    EXPECT_TRUE(flow.completeOnboarding());
    EXPECT_TRUE(AppSwitches::completedOnboarding.read());
    EXPECT_EQ(flow.selectedTab(), OnboardingFlow::accessibility);
}

TEST(AccessibilityPageState, TheButtonTurnsTheServiceOnFirstAndContinueChecksTheTrust) {
    AccessibilityPageState state;
    EXPECT_EQ(state.mainButtonTitle(), AccessibilityPageState::turnOnTitle);
    // The state is told that the setup was tried, not how it went, so the button moves on to
    // "Continue" after a failure as well.
    state.setupTried();
    EXPECT_EQ(state.mainButtonTitle(), AccessibilityPageState::continueTitle);
    // Called on the class, without the object: the outcome depends on the trust passed in at that
    // moment and not on an earlier try. Without trust the answer is a warning, not a refusal.
    EXPECT_EQ(AccessibilityPageState::continueTapped(true), AccessibilityPageState::ContinueOutcome::advance);
    EXPECT_EQ(AccessibilityPageState::continueTapped(false), AccessibilityPageState::ContinueOutcome::warn);
}

TEST(LanguageChoice, TheFirstPreferredLanguageIsUsedWhenTheCatalogueHasIt) {
    struct Case {
        QStringList preferred;
        std::optional<QString> expected;
    };
    // The code before the first "-" or "_" is looked up as it is written: "fr-CA" gives "fr" and
    // "pt_BR" gives "pt". Capitals are not folded, so "DE-de" finds nothing, and neither does a
    // lone "-" or an empty list. No result means that the caller has no language to set; there is
    // no fallback to English.
    const std::vector<Case> cases = {
        {{QStringLiteral("fr-CA"), QStringLiteral("en-US")}, QStringLiteral("fr")},
        {{QStringLiteral("de-CH")}, QStringLiteral("de")},
        {{QStringLiteral("pt_BR")}, QStringLiteral("pt")},
        {{QStringLiteral("en-US"), QStringLiteral("de")}, QStringLiteral("en")},
        {{QStringLiteral("it")}, QStringLiteral("it")},
        // Norwegian Bokmål: the catalogue knows Norwegian only as "no".
        {{QStringLiteral("nb-NO"), QStringLiteral("en")}, std::nullopt},
        // Only the first language counts.
        {{QStringLiteral("xx"), QStringLiteral("de")}, std::nullopt},
        {{QStringLiteral("DE-de")}, std::nullopt},
        {{QStringLiteral("-")}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LanguageChoice::detect(c.preferred), c.expected) << c.preferred.join(u',').toStdString();
    }
}

using Step = std::function<void(ModelPageState&)>;

TEST(ModelPageState, TheMainButtonFollowsTheDownload) {
    // The lambdas are the events the page hears, named so that a case reads as a sequence.
    // downloadStateChanged takes the progress and whether the file is on disk.
    const auto started = [](ModelPageState& s) { s.downloadStarted(); };
    const auto running = [](ModelPageState& s) { s.downloadStateChanged(0.4, false); };
    const auto landed = [](ModelPageState& s) { s.downloadStateChanged(1.0, true); };
    // The same event means different things by what came before it. After a running download it
    // reads as "stopped" and leaves a message; after a landed one it means the model was deleted,
    // and the button returns to "Download" without a message.
    const auto entryGone = [](ModelPageState& s) { s.downloadStateChanged(0, false); };
    const auto failed = [](ModelPageState& s) {
        s.downloadFailed(QStringLiteral("The server answered with HTTP status 404."));
    };
    // The flag says whether the finished model is the one this page shows. With false the page
    // must not offer "Continue", as its own file has not arrived.
    const auto otherModelDone = [](ModelPageState& s) { s.downloadCompleted(false); };
    const auto thisModelDone = [](ModelPageState& s) { s.downloadCompleted(true); };
    using Button = ModelPageState::PrimaryButton;
    const Button download{QStringLiteral("Download"), true};
    const Button downloading{QStringLiteral("Downloading"), false};
    const Button next{QStringLiteral("Continue"), true};
    struct Case {
        const char* name;
        bool onDiskAtStart;
        std::vector<Step> steps;
        Button expected;
        QString message;
        bool isError;
    };
    // Order matters in several cases. A failure may be heard before or after the entry disappears,
    // and both must end with the failure's text: in "failed before it ran" the later failure
    // replaces the "stopped" message. After the completion event the entry may vanish and come
    // back, and the button ends at "Continue". In the last case the progress is 1.0 but the file
    // is missing: the file decides, so the button is "Download" in spite of the start on disk.
    const std::vector<Case> cases = {
        {"nothing on disk", false, {}, download, {}, false},
        {"already on disk", true, {}, next, {}, false},
        {"started", false, {started}, downloading, {}, false},
        {"running", false, {started, running}, downloading, {}, false},
        {"a download started elsewhere", false, {running}, downloading, {}, false},
        {"landed", false, {started, running, landed}, next, {}, false},
        {"the completion event", false, {started, running, thisModelDone}, next, {}, false},
        {"the completion event, then the entry is replaced",
         false,
         {started, thisModelDone, entryGone, landed},
         next,
         {},
         false},
        {"another model finished", false, {started, otherModelDone}, download, {}, false},
        {"stopped",
         false,
         {started, running, entryGone},
         download,
         QStringLiteral("The download was stopped."),
         false},
        {"failed",
         false,
         {started, running, failed, entryGone},
         download,
         QStringLiteral("The download failed: The server answered with HTTP status 404."),
         true},
        {"failed before it ran",
         false,
         {started, entryGone, failed},
         download,
         QStringLiteral("The download failed: The server answered with HTTP status 404."),
         true},
        {"a new try clears the reason", false, {started, failed, started}, downloading, {}, false},
        {"deleted after landing", false, {started, landed, entryGone}, download, {}, false},
        {"failed for no given reason",
         false,
         {started, [](ModelPageState& s) { s.downloadFailed({}); }},
         download,
         QStringLiteral("The download failed."),
         true},
        {"marked on disk while the file is gone",
         true,
         {[](ModelPageState& s) { s.downloadStateChanged(1.0, false); }},
         download,
         {},
         false},
    };
    for (const Case& c : cases) {
        // A new state for each case, since the meaning of an event depends on the ones before it.
        ModelPageState state(c.onDiskAtStart);
        for (const Step& step : c.steps) {
            step(state);
        }
        EXPECT_EQ(state.primaryButton(), c.expected) << c.name;
        EXPECT_EQ(state.message(), c.message) << c.name;
        EXPECT_EQ(state.messageIsError(), c.isError) << c.name;
    }
}

TEST(ModelPageState, ContinueNeedsTheFileOnDisk) {
    ModelPageState onDisk(true);
    EXPECT_TRUE(onDisk.continueTapped(true));

    // The state was told at its start that the file was there, but the press brings a fresh
    // answer. The fresh one wins: the press is refused, the button falls back to "Download", and
    // an error explains why.
    ModelPageState gone(true);
    EXPECT_FALSE(gone.continueTapped(false));
    EXPECT_EQ(gone.primaryButton().title, QStringLiteral("Download"));
    EXPECT_TRUE(gone.messageIsError());
}

TEST(DictationPageState, TheCapsShowTheStoredShortcut) {
    struct Case {
        std::optional<KeyCombination> shortcut;
        QStringList caps;
    };
    // The modifiers come in a fixed order, Ctrl, Alt, Shift, Super, whatever the order in the
    // mask, and the key itself comes last. A key without modifiers still gives its one cap; no
    // stored shortcut gives no caps.
    const std::vector<Case> cases = {
        {KeyCombination{49, KeyCombination::controlMask | KeyCombination::optionMask},
         {QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Space")}},
        {KeyCombination{49, KeyCombination::optionMask}, {QStringLiteral("Alt"), QStringLiteral("Space")}},
        {KeyCombination{40, KeyCombination::allModifiersMask},
         {QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Shift"), QStringLiteral("Super"),
          QStringLiteral("K")}},
        {KeyCombination{49, 0}, {QStringLiteral("Space")}},
        {std::nullopt, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DictationPageState::keyCaps(c.shortcut), c.caps) << c.caps.join(u'+').toStdString();
    }
}

TEST(DictationPageState, TheTextsChangeOnceADictationStarted) {
    DictationPageState state;
    EXPECT_EQ(state.title(), QStringLiteral("All set, lets start your first recording"));
    // The argument says whether a dictation shortcut is set. Without one there is nothing to
    // press, so the text has to say so instead of pointing at an empty row of caps.
    EXPECT_EQ(state.instruction(true), QStringLiteral("Press the shortcut shown below"));
    EXPECT_TRUE(state.instruction(false).contains(QStringLiteral("No dictation shortcut")));
    state.recordingStarted();
    EXPECT_EQ(state.title(), QStringLiteral("Awesome, now say something"));
    EXPECT_EQ(state.instruction(true), QStringLiteral("Press the shortcut again when you're done"));
}

} // namespace
