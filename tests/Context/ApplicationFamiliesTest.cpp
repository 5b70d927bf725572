/*
 * Runs a table of bundle identifiers through eight predicates that sort an application into
 * families. The predicates overlap: Chrome also counts as Chromium, and Safari, Chromium and
 * Firefox entries all count as browsers. Each row states the full set of answers, so an identifier
 * that slips into an extra family fails as well as one that drops out.
 */
#include "Context/ApplicationFamilies.h"

#include <gtest/gtest.h>

namespace {

// Only the identifier varies between rows; the process number and the name "App" stay fixed, so
// they can't explain a difference in the answers.
RunningApplication withIdentifier(std::optional<QString> identifier) {
    return RunningApplication{1, QStringLiteral("App"), std::move(identifier), std::nullopt};
}

TEST(ApplicationFamiliesTest, FamiliesByIdentifier) {
    struct Case {
        std::optional<QString> identifier;
        // The rows fill these flags by position, so a new family needs its column in the same
        // place in every row. Matching is exact about case: com.google.Chrome.canary is Chrome,
        // Chromium and a browser, while com.google.Chrome.Canary belongs to no family.
        bool safari, chrome, chromium, firefox, browser, notion, jetBrains, excluded;
    };
    const std::vector<Case> cases = {
        {std::nullopt, false, false, false, false, false, false, false, false},
        {QStringLiteral("com.apple.Safari"), true, false, false, false, true, false, false, false},
        {QStringLiteral("com.apple.SafariTechnologyPreview"), true, false, false, false, true, false, false,
         false},
        {QStringLiteral("com.google.Chrome.canary"), false, true, true, false, true, false, false, false},
        {QStringLiteral("com.google.Chrome.Canary"), false, false, false, false, false, false, false, false},
        {QStringLiteral("company.thebrowser.Browser"), false, false, true, false, true, false, false, false},
        {QStringLiteral("org.chromium.Chromium"), false, false, true, false, true, false, false, false},
        {QStringLiteral("com.operasoftware.Opera"), false, false, false, false, false, false, false, false},
        {QStringLiteral("org.mozilla.firefox"), false, false, false, true, true, false, false, true},
        {QStringLiteral("org.mozilla.firefoxdeveloperedition"), false, false, false, true, true, false, false,
         true},
        {QStringLiteral("com.spotify.client"), false, false, false, false, false, false, false, true},
        {QStringLiteral("notion.id"), false, false, false, false, false, true, false, false},
        {QStringLiteral("com.jetbrains.intellij.ce"), false, false, false, false, false, false, true, false},
        {QStringLiteral("com.microsoft.edgemac.Dev"), false, false, true, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier.value_or(QStringLiteral("<none>")).toStdString());
        const RunningApplication application = withIdentifier(c.identifier);
        EXPECT_EQ(isSafariApplication(application), c.safari);
        EXPECT_EQ(isChromeApplication(application), c.chrome);
        EXPECT_EQ(isChromiumApplication(application), c.chromium);
        EXPECT_EQ(isFirefoxApplication(application), c.firefox);
        EXPECT_EQ(isBrowserApplication(application), c.browser);
        EXPECT_EQ(isNotionApplication(application), c.notion);
        EXPECT_EQ(isJetBrainsApplication(application), c.jetBrains);
        EXPECT_EQ(isExcludedFromAccessibilityEnabling(application), c.excluded);
    }
}

} // namespace
