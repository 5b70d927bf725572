/*
 * Feeds single key presses to the shortcut recorder and checks both the outcome it reports and
 * what the registry holds afterwards. The recorder edits "toggle" and knows "cancel" as the other
 * shortcut, whose chord it may not take. Presses arrive as Qt keys while the registry stores
 * position codes, such as 49 for Space and 53 for Escape, so the expected values also pin the
 * translation between the two.
 */
#include "Platform/ShortcutRecorder.h"

#include "support/RecordingShortcutRegistry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Outcome = ShortcutRecorder::Outcome;

// Alt is stored as optionMask, and Super, Qt's MetaModifier, as commandMask.
constexpr int ctrlAlt = KeyCombination::controlMask | KeyCombination::optionMask;

class ShortcutRecorderTest : public testing::Test {
protected:
    // Starts with "toggle" on Ctrl+Alt+Space and "cancel" on plain Escape.
    void SetUp() override {
        registry.setCombination(QStringLiteral("toggle"), KeyCombination{49, ctrlAlt});
        registry.setCombination(QStringLiteral("cancel"), KeyCombination{53, 0});
    }

    // The order of these members matters: each one is built from those above it, from the folder
    // through the defaults file and the registry to the recorder.
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    RecordingShortcutRegistry registry{defaults};
    // The last argument pairs each other shortcut with the title that a refusal shows for it.
    ShortcutRecorder recorder{registry,
                              QStringLiteral("toggle"),
                              {{QStringLiteral("cancel"), QStringLiteral("Cancel Recording Shortcut")}}};
};

TEST_F(ShortcutRecorderTest, EachPressIsDecidedAndOnlyAcceptedChordsAreStored) {
    registry.holdElsewhere(KeyCombination{49, KeyCombination::optionMask}); // the window menu
    struct Case {
        const char* what;
        // Key, modifiers and native key code; a code of 0 means there is none, so the Qt key
        // decides the position.
        ShortcutKeyPress press;
        Outcome outcome;
        const char* message;                  // part of the refusal, or nullptr
        std::optional<KeyCombination> stored; // what "toggle" holds afterwards
    };
    const KeyCombination before{49, ctrlAlt};
    // A letter needs Ctrl, Alt or Super, and Shift alone is not enough, while F9 may stand alone.
    // Escape cancels only without modifiers: with Ctrl it is recorded as 53 with controlMask.
    // Ctrl+Super+R becomes 15 with controlMask and commandMask.
    const Case cases[] = {
        {"a modifier alone", {Qt::Key_Control, Qt::ControlModifier, 0}, Outcome::waiting, nullptr, before},
        {"Escape alone", {Qt::Key_Escape, {}, 0}, Outcome::cancelled, nullptr, before},
        {"a plain letter", {Qt::Key_K, {}, 0}, Outcome::refused, "Add Ctrl, Alt or Super to K", before},
        {"Shift and a letter", {Qt::Key_K, Qt::ShiftModifier, 0}, Outcome::refused, "Shift+K", before},
        {"the window manager's chord",
         {Qt::Key_Space, Qt::AltModifier, 0},
         Outcome::refused,
         "Alt+Space is held by another program. Choose another shortcut.",
         before},
        {"Escape with Ctrl",
         {Qt::Key_Escape, Qt::ControlModifier, 0},
         Outcome::recorded,
         nullptr,
         KeyCombination{53, KeyCombination::controlMask}},
        {"a free chord",
         {Qt::Key_R, Qt::ControlModifier | Qt::MetaModifier, 0},
         Outcome::recorded,
         nullptr,
         KeyCombination{15, KeyCombination::controlMask | KeyCombination::commandMask}},
        {"a function key alone", {Qt::Key_F9, {}, 0}, Outcome::recorded, nullptr, KeyCombination{101, 0}},
        {"a key with no place",
         {Qt::Key_VolumeUp, Qt::ControlModifier, 0},
         Outcome::refused,
         "cannot be part of a shortcut",
         before},
    };
    for (const Case& c : cases) {
        // Accepted rows overwrite "toggle", so it is put back for the next row to compare with.
        registry.setCombination(QStringLiteral("toggle"), before);
        const auto result = recorder.keyPressed(c.press);
        EXPECT_EQ(result.outcome, c.outcome) << c.what;
        if (c.message != nullptr) {
            EXPECT_TRUE(result.message.contains(QString::fromUtf8(c.message)))
                << c.what << ": " << result.message.toStdString();
        }
        EXPECT_EQ(registry.combination(QStringLiteral("toggle")), c.stored) << c.what;
        // No press may touch the other shortcut, not even the recorded Ctrl+Escape, which shares
        // its key.
        EXPECT_EQ(registry.combination(QStringLiteral("cancel")), (KeyCombination{53, 0})) << c.what;
    }
}

TEST_F(ShortcutRecorderTest, TheOtherShortcutsChordIsRefusedByName) {
    // Shares the key of "cancel" but not its modifiers; a clash needs both to match.
    const auto result = recorder.keyPressed({Qt::Key_Escape, Qt::ControlModifier | Qt::AltModifier, 0});
    EXPECT_EQ(result.outcome, Outcome::recorded);
    // Code 40 is K, so "cancel" now holds exactly the chord of the next press.
    registry.setCombination(QStringLiteral("cancel"), KeyCombination{40, ctrlAlt});
    const auto taken = recorder.keyPressed({Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, 0});
    EXPECT_EQ(taken.outcome, Outcome::refused);
    EXPECT_EQ(taken.message, QStringLiteral("Ctrl+Alt+K is already the Cancel Recording Shortcut."));
}

TEST_F(ShortcutRecorderTest, BackspaceAloneClearsAndARefusedRegistrationKeepsTheOldChord) {
    // Clearing removes the stored chord, whereas Escape alone leaves it as it was.
    EXPECT_EQ(recorder.keyPressed({Qt::Key_Backspace, {}, 0}).outcome, Outcome::cleared);
    EXPECT_FALSE(registry.combination(QStringLiteral("toggle")));

    registry.setCombination(QStringLiteral("toggle"), KeyCombination{49, ctrlAlt});
    // Ctrl+Alt+J is a valid chord, so the refusal comes from the registry, and Ctrl+Alt+Space has
    // to be in force afterwards.
    registry.setRefuseRegistrations(true);
    const auto result = recorder.keyPressed({Qt::Key_J, Qt::ControlModifier | Qt::AltModifier, 0});
    EXPECT_EQ(result.outcome, Outcome::refused);
    EXPECT_EQ(registry.combination(QStringLiteral("toggle")), (KeyCombination{49, ctrlAlt}));
}

TEST_F(ShortcutRecorderTest, TheNativeKeyCodeDecidesThePlaceWhenThereIsOne) {
    // A registry that knows the native code 38 as the A position, whatever Qt calls the key.
    class Positions final : public ShortcutRegistry {
    public:
        std::optional<KeyCombination> combination(const QString&) const override { return std::nullopt; }
        bool setCombination(const QString&, const KeyCombination&) override { return true; }
        void removeCombination(const QString&) override {}
        void disable(const QStringList&) override {}
        bool enable(const QStringList&) override { return true; }
        bool isEnabled(const QString&) const override { return false; }
        void onKeyDown(const QString&, Handler) override {}
        void onKeyUp(const QString&, Handler) override {}
        // nullopt for other codes makes the recorder fall back to the Qt key.
        std::optional<int> keyCodeForNativeKey(quint32 code) const override {
            return code == 38 ? std::optional<int>(0) : std::nullopt;
        }
    } positions;
    ShortcutRecorder byPosition(positions, QStringLiteral("toggle"), {});
    // Code 38 gives position 0, and Qt::Key_Q is not consulted.
    EXPECT_EQ(byPosition.combinationFor({Qt::Key_Q, Qt::AltModifier, 38}),
              (KeyCombination{0, KeyCombination::optionMask}))
        << "an AZERTY Q sits where the US A is";
    // Without a native code Qt::Key_Q gives its own position, 12.
    EXPECT_EQ(byPosition.combinationFor({Qt::Key_Q, Qt::AltModifier, 0}),
              (KeyCombination{12, KeyCombination::optionMask}));
}

} // namespace
