/*
 * Checks how text and shortcuts turn into key events. KeyboardOutput is given a sink that records
 * events and a fake layout, and the tests compare the recorded sequence with an expected one.
 * Typing carries on after typeText returns, so those tests wait for a number of events, while a
 * shortcut's events are in the sink as soon as postShortcut returns. The sink also plays the
 * keyboard's state: modifiers the user holds, a keyboard without a spare key, and character keys
 * being put back.
 */
#include "App/KeyboardOutput.h"

#include "support/FakeKeyboardLayout.h"
#include "support/LogCapture.h"
#include "support/RecordingKeySink.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using Event = RecordingKeySink::Event;
// The time stays at its default here although recorded events carry a real one, so the comparisons
// below hold only as long as equality of events leaves the time out.
Event down(int code) {
    return {code, true, {}};
}
Event up(int code) {
    return {code, false, {}};
}

// The sink and the layout are shared with the output, so a test can change held keys or read
// counts on them after the output has been built.
class KeyboardOutputTest : public testing::Test {
protected:
    std::shared_ptr<RecordingKeySink> sink = std::make_shared<RecordingKeySink>();
    std::shared_ptr<FakeKeyboardLayout> layout = std::make_shared<FakeKeyboardLayout>();
    // Must stay below the sink and the layout: members are initialised in the order of their
    // declaration.
    KeyboardOutput output{sink, layout};

    // Returns all events recorded so far, not just the expected number. Too few events fail the
    // wait but are still returned, so the caller's comparison shows what is missing; surplus ones
    // make that comparison fail. A test that types more than once has to clear the sink in
    // between.
    std::vector<Event> typeAndWait(const QString& text, std::size_t expectedEvents) {
        output.typeText(text);
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return sink->count() >= expectedEvents; }));
        // Nothing more may arrive after the expected events.
        TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(50));
        return sink->events();
    }
};

// The flag beside the key code says whether Shift is needed: "0" and ")" share key 29 and differ
// only there. A line break counts as shifted, and a text of no character or of two, such as CR LF,
// has no key.
TEST(KeyCharacterTest, TableCoversTheUsCharactersAndNothingElse) {
    const struct {
        const char16_t* character;
        std::optional<KeyCharacter> key;
    } cases[] = {
        {u"a", KeyCharacter{0, false}},
        {u"z", KeyCharacter{6, false}},
        {u"Q", KeyCharacter{12, true}},
        {u"0", KeyCharacter{29, false}},
        {u")", KeyCharacter{29, true}},
        {u"^", KeyCharacter{22, true}},
        {u"/", KeyCharacter{44, false}},
        {u"?", KeyCharacter{44, true}},
        {u"\"", KeyCharacter{39, true}},
        {u"|", KeyCharacter{42, true}},
        {u" ", KeyCharacter{49, false}},
        {u"\n", KeyCharacter{36, true}},
        {u"`", std::nullopt},
        {u"~", std::nullopt},
        {u"\t", std::nullopt},
        {u"\r", std::nullopt},
        {u"\r\n", std::nullopt},
        {u"é", std::nullopt},
        {u"", std::nullopt},
    };
    for (const auto& [character, key] : cases) {
        EXPECT_EQ(KeyboardOutput::keyCharacter(QString::fromUtf16(character)), key)
            << QString::fromUtf16(character).toStdString();
    }
    int keyed = 0;
    for (char16_t c = 0; c < 128; ++c) {
        keyed += KeyboardOutput::keyCharacter(QString(QChar(c))).has_value() ? 1 : 0;
    }
    // Of the 95 printable ASCII characters the backtick and the tilde have no key, which leaves
    // 93; the line feed makes it 94.
    EXPECT_EQ(keyed, 94);
}

TEST_F(KeyboardOutputTest, TypesShiftAroundShiftedCharactersFiveMillisecondsApart) {
    // H, the exclamation mark and the line break take four events each because Shift goes down and
    // up around them; i takes two: 4 + 2 + 4 + 4 = 14. Shift is released and pressed again even
    // between two shifted characters in a row.
    const auto events = typeAndWait(QStringLiteral("Hi!\n"), 14);
    const std::vector<Event> expected = {down(56), down(4), up(4),  up(56),   down(34), up(34), down(56),
                                         down(18), up(18),  up(56), down(56), down(36), up(36), up(56)};
    EXPECT_EQ(events, expected);
    // Only a lower bound is checked for each gap, since a busy machine may stretch the delays.
    for (std::size_t i = 1; i < events.size(); ++i) {
        EXPECT_GE(events[i].at - events[i - 1].at, std::chrono::milliseconds(KeyboardOutput::eventDelayMs));
    }
}

// An event for a character outside the key table carries the character itself, with -1 in place of
// a key code.
Event characterDown(char32_t character) {
    return {-1, true, {}, character};
}
Event characterUp(char32_t character) {
    return {-1, false, {}, character};
}

// Table keys and character keys mix in one text, in the order of the text. The emoji is two UTF-16
// units but must give one press and one release, not a pair for each half. The control characters
// U+0007 and U+0085 give no events at all, while a tab is typed as a character.
TEST_F(KeyboardOutputTest, CharactersWithoutATableKeyAreTypedThroughCharacterKeys) {
    const struct {
        const char16_t* text;
        std::vector<Event> expected;
    } cases[] = {
        {u"caf\u00e9",
         {down(8), up(8), down(0), up(0), down(3), up(3), characterDown(U'\u00e9'), characterUp(U'\u00e9')}},
        // A decomposed é: the e from its key, then the accent.
        {u"e\u0301", {down(14), up(14), characterDown(U'\u0301'), characterUp(U'\u0301')}},
        {u"\t~`",
         {characterDown(U'\t'), characterUp(U'\t'), characterDown(U'~'), characterUp(U'~'),
          characterDown(U'`'), characterUp(U'`')}},
        {u"\u03a9\u6771\U0001F600",
         {characterDown(U'\u03a9'), characterUp(U'\u03a9'), characterDown(U'\u6771'), characterUp(U'\u6771'),
          characterDown(U'\U0001F600'), characterUp(U'\U0001F600')}},
        // A carriage return is no key of its own: a CR LF is one line break.
        {u"\r\nx", {down(56), down(36), up(36), up(56), down(7), up(7)}},
        {u"a\u0007\u0085b", {down(0), up(0), down(11), up(11)}},
    };
    for (const auto& [text, expected] : cases) {
        // The sink is shared by all cases and would otherwise still hold the events of the case
        // before.
        sink->clear();
        EXPECT_EQ(typeAndWait(QString::fromUtf16(text), expected.size()), expected)
            << QString::fromUtf16(text).toStdString();
    }
}

TEST_F(KeyboardOutputTest, CharacterKeysArePutBackAWhileAfterTheTypingEnds) {
    // The ü needs a character key and the x has a table key, two events each.
    typeAndWait(QStringLiteral("\u00fcx"), 4);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return sink->putBacks() > 0; }));
    EXPECT_EQ(sink->putBacks(), 1);
    // The delay is measured from the last event of the whole text, here the release of x, and not
    // from the last use of a character key.
    EXPECT_GE(sink->lastPutBack() - sink->events().back().at,
              std::chrono::milliseconds(KeyboardOutput::characterKeysPutBackDelayMs));
}

TEST_F(KeyboardOutputTest, WithoutASpareKeyTheOtherCharactersAreTypedAndTheLossIsLogged) {
    LogCapture log;
    sink->setNoSpareKey();
    // The é is left out and its neighbours are still typed, so four events arrive instead of six.
    // The number at the end of the log message counts the characters left out.
    EXPECT_EQ(typeAndWait(QStringLiteral("a\u00e9b"), 4),
              (std::vector<Event>{down(0), up(0), down(11), up(11)}));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] {
        return log.contains(
            QStringLiteral("Characters not typed, the keyboard has no spare key to bind them to: 1"));
    }));
}

TEST_F(KeyboardOutputTest, EmptyTextPostsNothing) {
    output.typeText(QString());
    // The condition never holds, so this waits the full 50 ms and gives stray events time to
    // arrive.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(sink->count(), 0u);
}

TEST_F(KeyboardOutputTest, PasteUsesTheKeyThatTypesVInTheCurrentLayout) {
    const struct {
        const char* description;
        std::function<void(FakeKeyboardLayout&)> change;
        int expectedKey;
    } cases[] = {
        {"US layout", [](FakeKeyboardLayout&) {}, 9},
        {"v on the period key",
         [](FakeKeyboardLayout& l) {
             // The fake layout starts with v on key 9, so moving v means giving key 9 another text
             // as well; otherwise two keys would type it.
             l.setKey(9, QStringLiteral("k"));
             l.setKey(47, QStringLiteral("v"));
         },
         47},
        {"v on two keys: the higher code wins",
         [](FakeKeyboardLayout& l) { l.setKey(100, QStringLiteral("v")); }, 100},
        {"the QWERTY-command Dvorak layout",
         [](FakeKeyboardLayout& l) {
             // The same keys as in the case before, v on 47 and k on 9, yet the paste key stays 9:
             // the layout's name takes precedence over the search for v.
             l.setKey(47, QStringLiteral("v"));
             l.setKey(9, QStringLiteral("k"));
             l.setName(KeyboardOutput::qwertyCommandLayoutName);
         },
         9},
        {"no key types v", [](FakeKeyboardLayout& l) { l.removeAllKeys(); }, 9},
        {"no layout name",
         [](FakeKeyboardLayout& l) {
             l.setKey(9, QStringLiteral("k"));
             l.setKey(47, QStringLiteral("v"));
             // Without a name the search for v decides, as it does for an ordinary layout.
             l.setName(std::nullopt);
         },
         47},
    };
    for (const auto& [description, change, expectedKey] : cases) {
        // Each case changes a layout of its own, so no change leaks into the next; only the sink
        // is shared and has to be cleared.
        auto caseLayout = std::make_shared<FakeKeyboardLayout>();
        change(*caseLayout);
        sink->clear();
        const KeyboardOutput caseOutput(sink, caseLayout);
        caseOutput.postShortcut(caseOutput.pasteKeyCode());
        EXPECT_EQ(sink->events(), (std::vector<Event>{down(59), down(expectedKey), up(expectedKey), up(59)}))
            << description;
    }
}

// Held modifiers go up before the shortcut and down again after it, or they would become part of
// it. They are handled by ascending key code, not in the order they were held: 58 and 54 are
// released as 54, 58. Control is let go of even though the shortcut presses it itself, so the
// shortcut is the same in every case.
TEST_F(KeyboardOutputTest, PasteLetsGoOfTheModifiersTheUserHoldsAndPressesThemAgainAfter) {
    const struct {
        const char* description;
        std::vector<int> held;
        std::vector<Event> expected;
    } cases[] = {
        {"nothing held", {}, {down(59), down(9), up(9), up(59)}},
        {"Shift held", {56}, {up(56), down(59), down(9), up(9), up(59), down(56)}},
        {"Option and right Command held",
         {58, 54},
         {up(54), up(58), down(59), down(9), up(9), up(59), down(54), down(58)}},
        {"Control held", {59}, {up(59), down(59), down(9), up(9), up(59), down(59)}},
    };
    for (const auto& [description, held, expected] : cases) {
        for (const int key : held) {
            sink->holdAsTheUser(key, true);
        }
        // Drops the events of the previous case; holding a key as the user records none.
        sink->clear();
        output.postShortcut(output.pasteKeyCode());
        EXPECT_EQ(sink->events(), expected) << description;
        EXPECT_EQ(sink->heldModifierKeys().size(), held.size()) << description << ": held again afterwards";
        // The output has pressed the keys again, so the user has to let go of them before the next
        // case starts.
        for (const int key : held) {
            sink->holdAsTheUser(key, false);
        }
    }
}

TEST_F(KeyboardOutputTest, TypingLetsGoOfTheModifiersTheUserHoldsFirst) {
    sink->holdAsTheUser(59, true);
    sink->holdAsTheUser(58, true);
    // Two releases and one key press with its release make the four events; no modifier is pressed
    // again afterwards, unlike with a shortcut.
    EXPECT_EQ(typeAndWait(QStringLiteral("a"), 4), (std::vector<Event>{up(58), up(59), down(0), up(0)}));
    EXPECT_TRUE(sink->heldModifierKeys().empty())
        << "typing takes long enough for the user to let go meanwhile; a key pressed again would stick";
}

// Each look at the layout reads the X server's whole keymap; a paste that looked once per key
// position made the user wait for it over a hundred times.
TEST_F(KeyboardOutputTest, APasteLooksAtTheLayoutOnce) {
    output.postShortcut(output.pasteKeyCode());
    // The count covers both calls: finding the key for v takes the single look, and posting the
    // shortcut must not add another.
    EXPECT_EQ(layout->looks(), 1);
    EXPECT_EQ(sink->events().size(), 4u);
}

// The texts are those the keys type without Shift, which is why "V" is missing although "v" is
// there. Where several keys share a text, the highest code wins, the same rule that picks the
// paste key.
TEST_F(KeyboardOutputTest, LayoutKeyCodesMapsTextsToTheirKeys) {
    const auto map = output.layoutKeyCodes();
    EXPECT_EQ(map.value(QStringLiteral("v")), 9);
    EXPECT_EQ(map.value(QStringLiteral("1")), 18);
    EXPECT_EQ(map.value(QString()), 59)
        << "keys that type nothing share the empty text; the highest code wins";
    EXPECT_FALSE(map.contains(QStringLiteral("V")));
}

} // namespace
