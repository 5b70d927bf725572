/*
 * Checks the pure rules that decide what the recording window shows: its header, its text
 * sections, their heights, the context badge, the switcher and the streamed HTML. The rules take
 * plain values and return plain values, so the tests need no window and keep no state between
 * calls. Most tests run a table of inputs and print the failing row's input with the mismatch.
 */
#include "Views/Recording/RecordingViewRules.h"

#include <gtest/gtest.h>

namespace {

using DisplayState = ApplicationState::DisplayState;
using RecordingViewRules::Header;

struct HeaderCase {
    bool switcher;
    std::optional<DisplayState> display;
    RecordingState state;
    Header header;
};

// The rows go from the strongest rule to the weakest. An open switcher beats the cancel
// confirmation, the confirmation beats the state, and a display of modeSwitch alone changes
// nothing: with the switcher closed, a recording still gets the wave.
TEST(RecordingViewRules, TheFirstHeaderRuleThatHoldsWins) {
    const HeaderCase cases[] = {
        {true, DisplayState::cancelRecording, RecordingState::recording, Header::modeSwitcher},
        {true, std::nullopt, RecordingState::complete, Header::modeSwitcher},
        {false, DisplayState::cancelRecording, RecordingState::recording, Header::cancelConfirmation},
        {false, DisplayState::modeSwitch, RecordingState::recording, Header::wave},
        {false, std::nullopt, RecordingState::initializing, Header::wave},
        {false, std::nullopt, RecordingState::recording, Header::wave},
        {false, std::nullopt, RecordingState::processing, Header::wave},
        {false, std::nullopt, RecordingState::ready, Header::readyHint},
        {false, std::nullopt, RecordingState::printing, Header::none},
        {false, std::nullopt, RecordingState::complete, Header::none},
    };
    for (const HeaderCase& c : cases) {
        EXPECT_EQ(RecordingViewRules::header(c.switcher, c.display, c.state), c.header)
            << recordingStateName(c.state).toStdString() << " switcher " << c.switcher;
    }
}

TEST(RecordingViewRules, LiveTextOnlyWhileRecordingInALiveModeAndResultOnlyAfterwards) {
    struct Case {
        RecordingState state;
        bool live;
        bool result;
    };
    const Case cases[] = {
        {RecordingState::initializing, false, false}, {RecordingState::ready, false, false},
        {RecordingState::recording, true, false},     {RecordingState::processing, false, false},
        {RecordingState::printing, false, true},      {RecordingState::complete, false, true},
    };
    for (const Case& c : cases) {
        const std::string name = recordingStateName(c.state).toStdString();
        // The last argument says whether the mode gives live text. The calls below switch off one
        // condition at a time, so each is shown to be needed.
        EXPECT_EQ(RecordingViewRules::showsLiveText(false, c.state, true), c.live) << name;
        EXPECT_FALSE(RecordingViewRules::showsLiveText(false, c.state, false)) << name;
        EXPECT_FALSE(RecordingViewRules::showsLiveText(true, c.state, true)) << name << ": switcher open";
        EXPECT_EQ(RecordingViewRules::showsResult(false, c.state), c.result) << name;
        EXPECT_FALSE(RecordingViewRules::showsResult(true, c.state)) << name << ": switcher open";
    }
    // An empty text counts as "no voice" only once the dictation is complete; while printing, the
    // text may still be on its way.
    EXPECT_TRUE(RecordingViewRules::showsNoVoiceFound(RecordingState::complete, {}));
    EXPECT_FALSE(RecordingViewRules::showsNoVoiceFound(RecordingState::printing, {}));
    EXPECT_FALSE(RecordingViewRules::showsNoVoiceFound(RecordingState::complete, QStringLiteral("x")));
}

TEST(RecordingViewRules, SizesOfTheSwitcherAndTheTextAreas) {
    // 45 per mode with a floor of 80: one mode would give 45 and is raised to 80, two give 90, and
    // twelve give 540, with no upper limit applied here.
    const std::pair<int, int> switcher[] = {{0, 80}, {1, 80}, {2, 90}, {3, 135}, {12, 540}};
    for (const auto& [modes, height] : switcher) {
        EXPECT_EQ(RecordingViewRules::modeSwitcherHeight(modes), height) << modes << " modes";
    }
    // 150 per chunk up to three chunks: five would need 750 and stay at 450, the rest being left
    // to scrolling.
    const std::pair<int, int> chunks[] = {{0, 0}, {1, 150}, {2, 300}, {3, 450}, {5, 450}};
    for (const auto& [count, height] : chunks) {
        EXPECT_EQ(RecordingViewRules::chunkListHeight(count), height) << count << " chunks";
    }
    // The reported text height plus 40, cut at 600: 560 just reaches the limit, and 2000 is held
    // to it.
    const std::pair<int, int> html[] = {{0, 40}, {100, 140}, {560, 600}, {2000, 600}};
    for (const auto& [reported, height] : html) {
        EXPECT_EQ(RecordingViewRules::htmlAreaHeight(reported), height) << reported;
    }
}

TEST(RecordingViewRules, TheBadgeNeedsAContextModeAndACapture) {
    const QString text = QStringLiteral("copied");
    EXPECT_TRUE(RecordingViewRules::showsClipboardIndicator(true, false, text, {}));
    EXPECT_TRUE(RecordingViewRules::showsClipboardIndicator(false, true, {}, text));
    // The second context flag goes with the first text here, so a capture need not match the flag
    // that is on.
    EXPECT_TRUE(RecordingViewRules::showsClipboardIndicator(false, true, text, {}))
        << "either capture counts";
    EXPECT_FALSE(RecordingViewRules::showsClipboardIndicator(true, true, {}, {}));
    EXPECT_FALSE(RecordingViewRules::showsClipboardIndicator(false, false, text, text));
}

TEST(RecordingViewRules, AModeChangeShowObjectSetsABoolAndTogglesOtherwise) {
    struct Case {
        bool shown;
        QVariant object;
        bool after;
    };
    // The type decides, not the value. The string "true" and the number 1 could both be converted
    // to a bool, yet they toggle: 1 turns a shown switcher off.
    const Case cases[] = {
        {false, QVariant(true), true},
        {true, QVariant(true), true},
        {true, QVariant(false), false},
        {false, QVariant(false), false},
        {false, QVariant(), true},
        {true, QVariant(), false},
        {false, QVariant(QStringLiteral("true")), true},
        {true, QVariant(1), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecordingViewRules::switcherShownAfter(c.shown, c.object), c.after)
            << c.object.typeName() << " from " << c.shown;
    }
}

TEST(RecordingViewRules, TheUnconfirmedTextFollowsInAGraySpan) {
    const QString span = QStringLiteral("<span style=\"color: gray\">");
    struct Case {
        const char* confirmed;
        const char* unconfirmed;
        QString html;
    };
    // The confirmed part is rendered as Markdown and the unconfirmed part is escaped. The span is
    // added even for an empty unconfirmed text, and a placeholder inside the confirmed text is
    // replaced as well, so x appears twice in that row.
    const Case cases[] = {
        {"Hello world.", "how are",
         QStringLiteral("<p>Hello world. ") + span + QStringLiteral("how are</span></p>")},
        {"", "hi", QStringLiteral("<p>") + span + QStringLiteral("hi</span></p>")},
        {"Done.", "", QStringLiteral("<p>Done. ") + span + QStringLiteral("</span></p>")},
        {"a {{ preresultText }} b", "x",
         QStringLiteral("<p>a ") + span + QStringLiteral("x</span> b ") + span +
             QStringLiteral("x</span></p>")},
        {"*so*", "<b>& more",
         QStringLiteral("<p><i>so</i> ") + span + QStringLiteral("&lt;b&gt;&amp; more</span></p>")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecordingViewRules::streamedHtml(QString::fromUtf8(c.confirmed),
                                                   QString::fromUtf8(c.unconfirmed)),
                  c.html)
            << c.confirmed << " / " << c.unconfirmed;
    }
}

} // namespace
