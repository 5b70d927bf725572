/*
 * Checks which default shortcuts are written at launch, when a user's own choice survives, how
 * combinations read as text, and how shortcuts are switched on and off. The manager writes through
 * a registry kept in a defaults file, and the tests look at the registry and the file to see what
 * it did. A later launch is imitated by running the setup again on the same registry and defaults,
 * sometimes from a second manager.
 */
#include "App/KeyboardManager.h"

#include "support/RecordingShortcutRegistry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh folder and so starts with nothing stored. The members depend on their
// order: the defaults file lies in the folder, the registry uses the defaults, the manager uses
// both, and destruction runs the other way.
class KeyboardManagerTest : public testing::Test {
protected:
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    RecordingShortcutRegistry registry{defaults};
    KeyboardManager manager{registry, defaults};

    std::optional<KeyCombination> stored(const QString& name) const { return registry.combination(name); }
};

TEST_F(KeyboardManagerTest, FirstLaunchWritesEveryDefaultAndItsTexts) {
    // Constructing the manager fills in no text; the setup does.
    EXPECT_TRUE(manager.toggleShortcutDescription().isEmpty());
    manager.setupDefaultShortcuts();

    // Each pair is a key code and a sum of modifier bits. 0x1800 is 0x1000 (Ctrl) plus 0x800
    // (Alt), and 2560 is 0x800 plus 0x200 (Shift), which matches the texts checked below.
    const struct {
        QString name;
        KeyCombination combination;
    } expected[] = {
        {ShortcutName::toggleRecording, {49, 0x1800}}, {ShortcutName::cancelRecording, {53, 0}},
        {ShortcutName::changeMode, {40, 2560}},        {ShortcutName::navigateUp, {126, 0}},
        {ShortcutName::navigateDown, {125, 0}},        {ShortcutName::actionSubmit, {36, 0}},
        {ShortcutName::openSettings, {43, 0x1000}},
    };
    for (const auto& [name, combination] : expected) {
        EXPECT_EQ(stored(name), combination) << name.toStdString();
    }
    // This flag remembers that the change-mode default was written once; later launches depend on
    // it.
    EXPECT_TRUE(KeyboardManager::changeModeShortcutSet.read(defaults));
    EXPECT_EQ(manager.toggleShortcutDescription(), QStringLiteral("Ctrl+Alt+Space"));
    EXPECT_EQ(manager.cancelShortcutDescription(), QStringLiteral("Esc"));
    EXPECT_EQ(manager.changeModeShortcutDescription(), QStringLiteral("Alt+Shift+K"));

    // The stored form is the JSON object with the two members.
    const auto raw = defaults.value(ShortcutRegistry::defaultsKey(ShortcutName::toggleRecording));
    // The value is a string that holds JSON text, not a nested object. The comparison is exact, so
    // member order and the lack of spaces count; 6144 is 0x1800 in decimal.
    ASSERT_TRUE(raw && raw->is_string());
    EXPECT_EQ(raw->get<std::string>(), R"({"carbonKeyCode":49,"carbonModifiers":6144})");
}

TEST_F(KeyboardManagerTest, ChangeModeDefaultIsWrittenOnlyOnce) {
    manager.setupDefaultShortcuts();
    // Both are removed to show the contrast: the flag set by the first setup holds back the
    // change-mode default, while the toggle default has no such guard.
    registry.removeCombination(ShortcutName::changeMode);
    registry.removeCombination(ShortcutName::toggleRecording);

    KeyboardManager relaunched(registry, defaults);
    relaunched.setupDefaultShortcuts();
    EXPECT_FALSE(stored(ShortcutName::changeMode)) << "a removed change-mode shortcut stays removed";
    // The text falls back to the default even though no combination is stored.
    EXPECT_EQ(relaunched.changeModeShortcutDescription(), QStringLiteral("Alt+Shift+K"));
    EXPECT_EQ(stored(ShortcutName::toggleRecording), KeyboardManager::defaultToggleRecording)
        << "the toggle default comes back at every launch";
}

TEST_F(KeyboardManagerTest, StoredChangeModeLeavesTheFlagUntilItIsRemoved) {
    // Stored before the first setup, so the default is not written and the flag stays false.
    registry.setCombination(ShortcutName::changeMode, {14, KeyCombination::optionMask});
    manager.setupDefaultShortcuts();
    EXPECT_FALSE(KeyboardManager::changeModeShortcutSet.read(defaults));
    EXPECT_EQ(stored(ShortcutName::changeMode), (KeyCombination{14, KeyCombination::optionMask}));

    // Because the flag is still false, this removal is followed by the default being written, as
    // on a first launch. From then on a removal would last.
    registry.removeCombination(ShortcutName::changeMode);
    manager.setupDefaultShortcuts();
    EXPECT_EQ(stored(ShortcutName::changeMode), KeyboardManager::defaultChangeMode);
    EXPECT_TRUE(KeyboardManager::changeModeShortcutSet.read(defaults));
}

TEST_F(KeyboardManagerTest, NavigationShortcutsAreRewrittenAtEveryLaunch) {
    // Unlike a stored change-mode shortcut, a stored navigation key is overwritten by the setup.
    registry.setCombination(ShortcutName::navigateUp, {13, 0});
    manager.setupDefaultShortcuts();
    EXPECT_EQ(stored(ShortcutName::navigateUp), KeyboardManager::upArrow);
}

TEST_F(KeyboardManagerTest, DescriptionsFollowTheStoredCombinations) {
    registry.setCombination(ShortcutName::cancelRecording, {53, KeyCombination::shiftMask});
    // The text has a fixed order, Ctrl, Alt, Shift, Super and then the key, whatever the order in
    // which the bits are combined.
    registry.setCombination(
        ShortcutName::toggleRecording,
        {2, KeyCombination::controlMask | KeyCombination::shiftMask | KeyCombination::commandMask});
    manager.updateShortcutDescriptions();
    EXPECT_EQ(manager.cancelShortcutDescription(), QStringLiteral("Shift+Esc"));
    EXPECT_EQ(manager.toggleShortcutDescription(), QStringLiteral("Ctrl+Shift+Super+D"));
    // Nothing is stored for this name, so the default's text is shown.
    EXPECT_EQ(manager.changeModeShortcutDescription(), QStringLiteral("Alt+Shift+K"));
}

TEST_F(KeyboardManagerTest, SwitchesEnableAndDisableTheirNamesAndKeepTheCombinations) {
    manager.setupDefaultShortcuts();
    // The navigation switch covers the submit shortcut as well as the two arrows.
    manager.enableNavigationShortcuts();
    for (const auto& name :
         {ShortcutName::navigateUp, ShortcutName::navigateDown, ShortcutName::actionSubmit}) {
        EXPECT_TRUE(registry.isEnabled(name));
    }
    manager.disableNavigationShortcuts();
    // Submit can also be enabled alone, leaving the arrows off.
    manager.enableActionSubmitShortcut();
    EXPECT_FALSE(registry.isEnabled(ShortcutName::navigateUp));
    EXPECT_TRUE(registry.isEnabled(ShortcutName::actionSubmit));

    manager.enableCancelRecordingShortcut();
    EXPECT_TRUE(registry.isEnabled(ShortcutName::cancelRecording));
    manager.disableCancelRecordingShortcut();
    manager.disableChangeModeShortcut();
    EXPECT_FALSE(registry.isEnabled(ShortcutName::cancelRecording));
    EXPECT_FALSE(registry.isEnabled(ShortcutName::changeMode));
    // Disabling a shortcut leaves its stored combination in place, so enabling it again needs no
    // new setup.
    EXPECT_EQ(stored(ShortcutName::cancelRecording), KeyboardManager::defaultCancelRecording);
    manager.enableChangeModeShortcut();
    EXPECT_TRUE(registry.isEnabled(ShortcutName::changeMode));
    manager.enableOpenSettingsShortcut();
    EXPECT_TRUE(registry.isEnabled(ShortcutName::openSettings));
    manager.disableOpenSettingsShortcut();
    EXPECT_FALSE(registry.isEnabled(ShortcutName::openSettings));
    // The menu text is empty even for a valid combination, here the toggle default.
    EXPECT_EQ(KeyboardManager::menuKeyEquivalent(49, 0x1800), QString());
}

TEST(KeyCombinationTest, StoredTextThatIsNotACombinationReadsAsNone) {
    // In order: empty text, invalid JSON, JSON that is not an object, a missing member, a number
    // given as a string, and a fraction. Each must give no combination instead of a partly filled
    // one.
    const char* broken[] = {"",
                            "not json",
                            "[]",
                            R"({"carbonKeyCode":49})",
                            R"({"carbonKeyCode":"49","carbonModifiers":0})",
                            R"({"carbonKeyCode":4.5,"carbonModifiers":0})"};
    for (const char* text : broken) {
        EXPECT_FALSE(KeyCombination::fromJsonText(QString::fromUtf8(text))) << text;
    }
    // Members are found by name: with the modifiers written first, 40 is still the key code and
    // 2560 the modifiers.
    EXPECT_EQ(KeyCombination::fromJsonText(QStringLiteral(R"({"carbonModifiers":2560,"carbonKeyCode":40})")),
              (KeyCombination{40, 2560}));
}

} // namespace
