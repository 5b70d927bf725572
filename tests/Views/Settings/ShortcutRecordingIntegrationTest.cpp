// A shortcut recorded in the settings through the real X11 registry on the test session's
// display: the chord pressed (through XTest) while the recorder listens is stored and then fires
// as a global shortcut; a chord another program holds is refused with a message and the old
// shortcut keeps working. These tests press keys on the shared display.

#include "App/KeyboardManager.h"
#include "Platform/linux/X11ShortcutRegistry.h"
#include "Platform/linux/XTestKeySink.h"
#include "Views/Settings/ShortcutRow.h"
#include "support/ForeignKeyGrab.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Records shortcuts with real key events and checks them in the registry and by the shortcut
// firing. Keys go out through the sink, reach the recorder while it listens, and otherwise reach
// the registry, whose handler counts presses. Each test therefore records first, waits for the
// recorder to stop, checks the stored combination and then presses a chord to see that it is live.
constexpr int controlKey = 59;
constexpr int optionKey = 58;
// Serves both to press the key and to build the expected KeyCombination, so the sink and the
// registry must share one numbering.
constexpr int rKey = 15;
constexpr int kKey = 40;

class ShortcutRecordingTest : public testing::Test {
protected:
    void SetUp() override {
        // The skip leaves SetUp at once and the test body does not run, so the null members below
        // are not touched.
        if (qgetenv("DISPLAY").isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs the X display of the test session";
        }
        registry = X11ShortcutRegistry::create(UserDefaults::standard());
        sink = XTestKeySink::create();
        ASSERT_TRUE(registry && sink);
        keyboard = std::make_unique<KeyboardManager>(*registry);
        // Cleared before the defaults are set up, because the registry works on the standard user
        // defaults, where a combination from an earlier test could remain. The refusal test needs
        // the default chord as its starting point.
        for (const QString& name : {ShortcutName::toggleRecording, ShortcutName::cancelRecording}) {
            registry->removeCombination(name);
        }
        keyboard->setupDefaultShortcuts();
        registry->onKeyDown(ShortcutName::toggleRecording, [this] { ++presses; });

        // Adding the row to the layout makes the window its parent and owner, so the raw pointer
        // is never deleted here.
        row = new ShortcutRow(*keyboard,
                              {QStringLiteral("Toggle Recording Shortcut"), ShortcutName::toggleRecording,
                               QStringLiteral("Reset"), QStringLiteral("Info"),
                               [this] { keyboard->setDefaultToggleRecordingShortcut(); }},
                              {{ShortcutName::cancelRecording, QStringLiteral("Cancel Recording Shortcut")}});
        (new QVBoxLayout(&window))->addWidget(row);
        window.resize(500, 120);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Presses in the order given and releases in reverse: Ctrl, Alt, R go down, then R, Alt, Ctrl
    // come up, so the modifiers are held for as long as the key is.
    void press(std::initializer_list<int> keys) {
        for (const int key : keys) {
            ASSERT_TRUE(sink->postKey(key, true));
        }
        // A condition that is never true makes this a plain delay, which keeps the chord down for
        // 60 ms.
        TestEnvironment::waitUntil([] { return false; }, 60ms);
        for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
            ASSERT_TRUE(sink->postKey(*key, false));
        }
        TestEnvironment::waitUntil([] { return false; }, 150ms);
    }

    // Starts recording and waits until the keyboard is the recorder's.
    void listen() {
        QTest::mouseClick(row->recorder()->button(), Qt::LeftButton);
        ASSERT_TRUE(row->recorder()->isRecording());
        TestEnvironment::waitUntil([] { return false; }, 200ms);
    }

    std::unique_ptr<X11ShortcutRegistry> registry;
    std::shared_ptr<XTestKeySink> sink;
    std::unique_ptr<KeyboardManager> keyboard;
    // Destroyed before keyboard, which its row refers to; keyboard in turn goes before the
    // registry it was built on.
    QWidget window;
    ShortcutRow* row = nullptr;
    int presses = 0;
};

TEST_F(ShortcutRecordingTest, ARecordedChordFiresAsTheGlobalShortcut) {
    listen();
    press({controlKey, optionKey, rKey});
    // The recorder stops on success and on refusal alike, so the stored combination and the
    // message tell which one happened.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !row->recorder()->isRecording(); }, 3s));
    const KeyCombination chord{rKey, KeyCombination::controlMask | KeyCombination::optionMask};
    EXPECT_EQ(registry->combination(ShortcutName::toggleRecording), chord) << row->message().toStdString();
    EXPECT_EQ(presses, 0) << "while recording, the chord was the recorder's";

    // The same chord again, now with no recorder listening: the count goes from 0 to 1 only if the
    // registry has taken it.
    press({controlKey, optionKey, rKey});
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return presses == 1; }, 3s));
    EXPECT_EQ(keyboard->toggleShortcutDescription(), QStringLiteral("Ctrl+Alt+R"));
}

TEST_F(ShortcutRecordingTest, AChordAnotherProgramHoldsIsRefusedAndTheOldOneStillWorks) {
    // Not a function key: the X server keeps Ctrl+Alt+F1 to F12 for switching consoles.
    ForeignKeyGrab other("k", true);
    // The other grab must be in place before recording starts, or the chord would be free and
    // simply accepted.
    ASSERT_TRUE(other.isHeld());
    listen();
    press({controlKey, optionKey, kKey});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !row->recorder()->isRecording(); }, 3s));
    EXPECT_EQ(row->message(),
              QStringLiteral("Ctrl+Alt+K is held by another program, such as the window manager. "
                             "Choose another shortcut."));
    EXPECT_EQ(registry->combination(ShortcutName::toggleRecording), KeyboardManager::defaultToggleRecording);

    // The key code 49 is Space. Pressing the old chord shows that it is still active, beyond being
    // the stored value checked above.
    press({controlKey, optionKey, 49});
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return presses == 1; }, 3s)) << "Ctrl+Alt+Space still fires";
}

} // namespace
