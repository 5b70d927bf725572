/*
 * Checks the rules behind the bottom bar as plain calls that take values and return values, so no
 * widget, window or event loop is needed. One test walks a table of recording states and compares
 * every part of the look returned for each; the others cover the text shown for the front
 * application and when the mode button appears. The calls share no state, so their order does not
 * matter.
 */
#include "Views/Recording/BottomBarRules.h"

#include <gtest/gtest.h>

namespace {

// A state is checked only if it has a row here, so a new one needs its own. Processing and
// printing expect the same look, and recording alone changes the button texts, to Stop and Cancel.
TEST(BottomBarRules, EachStateHasItsIconTextsAndDimming) {
    struct Case {
        RecordingState state;
        const char* icon;
        const char* status;
        bool progress;
        const char* transcribe;
        const char* cancel;
        double opacity;
        bool modeHover;
    };
    const Case cases[] = {
        {RecordingState::initializing, "IconLoading", "Starting up", false, "Record", "Close", 0.5, true},
        {RecordingState::ready, "Icon", "Ready", false, "Record", "Close", 1, true},
        {RecordingState::recording, "IconRecording", "Recording", false, "Stop", "Cancel", 1, true},
        {RecordingState::processing, "IconWorking", "Processing", true, "Record", "Close", 0.5, false},
        {RecordingState::printing, "IconWorking", "Processing", true, "Record", "Close", 0.5, false},
        {RecordingState::complete, "IconComplete", "Done", false, "Record", "Close", 1, true},
    };
    for (const Case& c : cases) {
        const BottomBarLook look = BottomBarRules::look(c.state);
        const std::string name = recordingStateName(c.state).toStdString();
        EXPECT_EQ(look.statusIcon, QString::fromUtf8(c.icon)) << name;
        EXPECT_EQ(look.statusText, QString::fromUtf8(c.status)) << name;
        EXPECT_EQ(look.showsProgress, c.progress) << name;
        EXPECT_EQ(look.transcribeButtonText, QString::fromUtf8(c.transcribe)) << name;
        EXPECT_EQ(look.cancelButtonText, QString::fromUtf8(c.cancel)) << name;
        // Exact comparison works because 0.5 and 1 have exact binary values.
        EXPECT_EQ(look.opacity, c.opacity) << name;
        EXPECT_EQ(look.modeButtonHighlights, c.modeHover) << name;
    }
    EXPECT_EQ(BottomBarRules::progressText(37), QStringLiteral("37%"));
}

// What counts is whether a domain is present, not whether it has text: without one "Editor" is
// shown, while a present but empty domain gives empty text rather than falling back to "Browser".
// No application gives empty text too.
TEST(BottomBarRules, TheFrontApplicationShowsItsDomainBeforeItsName) {
    struct Case {
        std::optional<WorkspaceApplication> application;
        QString shown;
    };
    const Case cases[] = {
        {std::nullopt, {}},
        {WorkspaceApplication{QStringLiteral("Editor"), std::nullopt, std::nullopt},
         QStringLiteral("Editor")},
        {WorkspaceApplication{QStringLiteral("Browser"), QStringLiteral("https://example.org/a"),
                              QStringLiteral("example.org")},
         QStringLiteral("example.org")},
        {WorkspaceApplication{QStringLiteral("Browser"), QStringLiteral("about:blank"), QString()},
         QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BottomBarRules::activeAppName(c.application), c.shown);
    }
}

// The first argument says whether the switcher is open, the second how many modes there are. Two
// is the smallest count that shows the button, and an open switcher hides it even then.
TEST(BottomBarRules, TheModeButtonNeedsTwoModesAndAClosedSwitcher) {
    EXPECT_FALSE(BottomBarRules::showsModeButton(false, 0));
    EXPECT_FALSE(BottomBarRules::showsModeButton(false, 1));
    EXPECT_TRUE(BottomBarRules::showsModeButton(false, 2));
    EXPECT_FALSE(BottomBarRules::showsModeButton(true, 2));
}

} // namespace
