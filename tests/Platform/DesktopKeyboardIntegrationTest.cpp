// The keyboard services against the real X server of the test session (with its window
// manager): global shortcuts pressed through XTest, typing and pasting into a focused Qt text
// field, the clipboard coming back after a delivery, and the copy-key monitor. These tests press
// keys on the shared display, so they run one at a time (see tests/CMakeLists.txt).

#include "App/KeyboardManager.h"
#include "App/KeyboardOutput.h"
#include "App/PushToTalkHold.h"
#include "App/TextDelivery.h"
#include "Context/ClipboardText.h"
#include "Core/AppSwitches.h"
#include "Platform/linux/QtPasteboard.h"
#include "Platform/linux/X11ShortcutRegistry.h"
#include "Platform/linux/XInputKeyMonitor.h"
#include "Platform/linux/XTestKeySink.h"
#include "Platform/linux/XkbKeyboardLayout.h"
#include "support/ForeignKeyGrab.h"
#include "support/KeyboardMapping.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// These are macOS virtual key codes, the numbering that postKey takes throughout this file, and
// not X keycodes.
constexpr int controlKey = 59;
constexpr int optionKey = 58;
constexpr int spaceKey = 49;

// The condition can't come true, so the wait lasts for the full duration while events are still
// handled. A plain sleep would hold up the timers and key events the tests are waiting for.
void pauseFor(std::chrono::milliseconds duration) {
    TestEnvironment::waitUntil([] { return false; }, duration);
}

// Gives each test its own key sink and keyboard layout on the shared display. Keys pressed through
// the sink are real for the whole display, so a test has to release whatever it presses.
class DesktopKeyboardTest : public testing::Test {
protected:
    void SetUp() override {
        // The variable alone isn't enough: Qt may be running on another platform plugin, and then
        // its windows would not get the keys sent to the X server.
        if (qgetenv("DISPLAY").isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs the X display of the test session";
        }
        sink = XTestKeySink::create();
        layout = XkbKeyboardLayout::create();
        ASSERT_TRUE(sink && layout) << "the X server must offer XTEST";
    }

    // Presses a combination, holds it and lets go, running the event loop meanwhile.
    void pressCombination(std::initializer_list<int> keys, std::chrono::milliseconds hold) {
        // Keys go down in the order given, so modifiers must be listed before the main key. A
        // failed assertion leaves only this helper, not the test that called it.
        for (const int key : keys) {
            ASSERT_TRUE(sink->postKey(key, true));
        }
        pauseFor(hold);
        // Releasing in reverse order lifts the main key while its modifiers are still down.
        for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
            ASSERT_TRUE(sink->postKey(*key, false));
        }
        // Gives the release events time to arrive before the caller looks at its counters.
        pauseFor(100ms);
    }

    std::shared_ptr<XTestKeySink> sink;
    std::shared_ptr<XkbKeyboardLayout> layout;
};

// A top-level window with one text field that has the keyboard focus.
class FocusedTextField {
public:
    FocusedTextField() {
        window_.setWindowTitle(QStringLiteral("Delivery target"));
        auto* layout = new QVBoxLayout(&window_);
        layout->addWidget(&field_);
        window_.resize(400, 300);
        window_.show();
        window_.activateWindow();
        field_.setFocus();
    }
    // Must succeed before any key is sent, or the keys would go to another window. The window
    // manager may not grant the first activation, so it is asked for again at each check; false
    // means the time ran out.
    bool waitForFocus() {
        return TestEnvironment::waitUntil([this] {
            if (!window_.isActiveWindow()) {
                window_.activateWindow();
            }
            return window_.isActiveWindow() && field_.hasFocus();
        });
    }
    QString text() const { return field_.toPlainText(); }

private:
    // The order of these members matters: the field is a child of the window and is destroyed
    // first, which removes it from its parent. The other way round, the window would try to delete
    // a member.
    QWidget window_;
    QPlainTextEdit field_{&window_};
};

TEST_F(DesktopKeyboardTest, GrabbedShortcutFiresKeyDownAndKeyUpOnceEach) {
    auto registry = X11ShortcutRegistry::create(UserDefaults::standard());
    ASSERT_TRUE(registry);
    KeyboardManager manager(*registry);
    // Gives the recording shortcut its default combination, Ctrl+Alt+Space, which the presses
    // below send.
    manager.setupDefaultShortcuts();
    int downs = 0;
    int ups = 0;
    // The two handlers count separately, so a repeated press can't make up for a lost release.
    registry->onKeyDown(ShortcutName::toggleRecording, [&] { ++downs; });
    registry->onKeyUp(ShortcutName::toggleRecording, [&] { ++ups; });
    ASSERT_TRUE(registry->isEnabled(ShortcutName::toggleRecording));

    // Held past the auto-repeat delay: still one press and one release.
    pressCombination({controlKey, optionKey, spaceKey}, 900ms);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);

    // Space alone and a disabled shortcut reach nobody.
    pressCombination({spaceKey}, 50ms);
    registry->disable({ShortcutName::toggleRecording});
    pressCombination({controlKey, optionKey, spaceKey}, 50ms);
    EXPECT_EQ(downs, 1);
    // Disabling stops the shortcut from firing but keeps its combination, so it can be enabled
    // later without being set again.
    EXPECT_EQ(registry->combination(ShortcutName::toggleRecording), KeyboardManager::defaultToggleRecording);

    // Enabled again, it works with Caps Lock on as well.
    ASSERT_TRUE(registry->enable({ShortcutName::toggleRecording}));
    pressCombination({57}, 30ms); // Caps Lock on
    // An X key grab matches the modifier state exactly, and Caps Lock counts as a modifier. The
    // shortcut works here only if the grab also covers the state with Caps Lock on.
    pressCombination({controlKey, optionKey, spaceKey}, 50ms);
    // The lock state belongs to the whole display and would otherwise change the letters typed by
    // later tests.
    pressCombination({57}, 30ms); // and off again
    // One press from the first part and one from this part; the presses in between added nothing.
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(ups, 2);
}

TEST_F(DesktopKeyboardTest, PushToTalkReleaseTogglesOnlyAfterALongEnoughHold) {
    auto registry = X11ShortcutRegistry::create(UserDefaults::standard());
    ASSERT_TRUE(registry);
    KeyboardManager manager(*registry);
    manager.setupDefaultShortcuts();
    AppSwitches::pushToTalkEnabled.write(true);
    int toggles = 0;
    // Both callbacks raise the same counter, so it shows how often the recording toggled, whether
    // at a press or at a release.
    PushToTalkHold hold([&] { ++toggles; }, [&] { ++toggles; });
    hold.install(*registry, ShortcutName::toggleRecording);

    // The limit lies between the two hold times used here. The 150 ms tap toggles at the press
    // only, giving 1; the 250 ms hold adds one at the press and one at the release, giving 3.
    pressCombination({controlKey, optionKey, spaceKey}, 150ms);
    EXPECT_EQ(toggles, 1) << "a 150 ms tap starts and leaves the dictation running";
    pressCombination({controlKey, optionKey, spaceKey}, 250ms);
    EXPECT_EQ(toggles, 3) << "a 250 ms hold toggles at the press and at the release";
    // The switch is a stored setting that outlasts this test, so it is turned off again.
    AppSwitches::pushToTalkEnabled.write(false);
}

TEST_F(DesktopKeyboardTest, AShortcutAnotherProgramHoldsIsReportedAsFailed) {
    // Another client grabs Ctrl+Alt+F5 first.
    auto other = std::make_unique<ForeignKeyGrab>("F5", true);
    // If the other client did not get its grab, the shortcut below would register and the test
    // would prove nothing.
    ASSERT_TRUE(other->isHeld());
    auto registry = X11ShortcutRegistry::create(UserDefaults::standard());
    ASSERT_TRUE(registry);
    // 96 is F5 in the key numbering used here, so this is the same combination the other client
    // holds.
    const KeyCombination combination{96, KeyCombination::controlMask | KeyCombination::optionMask};

    QStringList failures;
    QObject::connect(registry.get(), &ShortcutRegistry::registrationFailed,
                     [&](const QString& name, const QString&) { failures << name; });
    registry->setCombination(QStringLiteral("held"), combination);
    // The failure is reported twice over: by the return value and by exactly one signal with the
    // shortcut's name.
    EXPECT_FALSE(registry->enable({QStringLiteral("held")}));
    EXPECT_EQ(failures, QStringList{QStringLiteral("held")});
    EXPECT_EQ(registry->combination(QStringLiteral("held")), combination) << "the combination stays stored";

    // Once the other program lets go, the shortcut can be registered.
    other.reset();
    registry->disable({QStringLiteral("held")});
    EXPECT_TRUE(registry->enable({QStringLiteral("held")}));
}

TEST_F(DesktopKeyboardTest, TypedTextArrivesExactlyInTheFocusedField) {
    FocusedTextField target;
    ASSERT_TRUE(target.waitForFocus());
    KeyboardOutput output(sink, layout);
    // The key events reach the field only through the event loop, so the text is polled for rather
    // than read at once. Comparing the whole text also catches doubled, lost or swapped
    // characters, and the final line break has to arrive as well.
    output.typeText(QStringLiteral("Hello, World!\n"));
    EXPECT_TRUE(
        TestEnvironment::waitUntil([&] { return target.text() == QStringLiteral("Hello, World!\n"); }, 10s))
        << target.text().toStdString();
}

TEST_F(DesktopKeyboardTest, TypingKeepsEveryCharacterAndPutsTheLayoutBack) {
    // Characters missing from the layout are typed by binding them to keys for a while. The
    // mapping taken here is what the display must return to at the end.
    const std::vector<unsigned long> before = currentKeyboardMapping();
    // An empty list would mean the mapping could not be read, and two empty lists would compare as
    // equal.
    ASSERT_FALSE(before.empty());
    // Each case strains something different. The emoji lie outside the 16-bit range, so each is
    // two UTF-16 units but one character. The decomposed accent is an e followed by U+0301; it
    // must arrive as two code points and not be joined into one é.
    const struct {
        const char* name;
        const char16_t* text;
    } cases[] = {
        {"accented Latin", u"caf\u00e9 na\u00efve \u00dcn\u00efcode \u00c5ngstr\u00f6m \u0142\u00f3d\u017a"},
        {"Greek", u"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1"},
        {"CJK", u"\u6771\u4eac\u3067\u3059"},
        {"emoji", u"ok \U0001F600\U0001F44D"},
        {"tab, tilde, grave accent", u"tab\tend ~ ` done"},
        {"new lines and a dash", u"one \u2013 two\nthree\n"},
        {"decomposed accent", u"e\u0301t\u00e9"},
    };
    // One output for every case, as in the program: an output's put-back after its last typing
    // frees the character keys of the sink for every output.
    KeyboardOutput output(sink, layout);
    for (const auto& [name, text] : cases) {
        // A new field for each case starts empty, so the whole text can be compared.
        FocusedTextField target;
        ASSERT_TRUE(target.waitForFocus()) << name;
        const QString expected = QString::fromUtf16(text);
        output.typeText(expected);
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return target.text() == expected; }, 10s))
            << name << ": " << target.text().toStdString();
    }
    // The bindings are undone some time after the last typing, so the mapping is polled for up to
    // 20 seconds.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return currentKeyboardMapping() == before; }, 20s))
        << "the keys bound to characters are free again";
}

TEST_F(DesktopKeyboardTest, PastedMultiLineUnicodeTextArrivesExactly) {
    auto pasteboard = std::make_shared<QtPasteboard>();
    // Makes the real clipboard the one that the delivery and readClipboardText use. Each test that
    // sets it puts null back at its end, so the next one starts without it.
    setPasteboard(pasteboard);
    FocusedTextField target;
    ASSERT_TRUE(target.waitForFocus());
    KeyboardOutput output(sink, layout);
    TextDelivery delivery(output);
    // The text mixes umlauts, a dash, CJK, a line break, a tab and an emoji. It travels over the
    // clipboard as a whole, so the field must show it unchanged whatever the keyboard layout
    // offers.
    const QString text = QString::fromUtf8("Grüße aus Zürich — 東京\nsecond line ✓\n\tindented 😀");
    delivery.deliverText(text);
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return target.text() == text; }, 10s))
        << target.text().toStdString();
    EXPECT_EQ(readClipboardText(), text);
    setPasteboard(nullptr);
}

// Runs a program to its end while the event loop goes on (the clipboard owner may be us).
QByteArray runToEnd(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(program, arguments);
    // A default QByteArray is null and leaves the input alone. With input given, the channel must
    // be closed, because xclip -i reads until the end of its input and would otherwise not finish.
    if (!input.isNull()) {
        process.write(input);
        process.closeWriteChannel();
    }
    // Blocking on the process could lock up both sides: a program that reads the clipboard waits
    // for its owner to answer, and that may be this process. After ten seconds the output so far
    // is returned, and destroying the QProcess kills a program still running.
    TestEnvironment::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10s);
    return process.readAllStandardOutput();
}

TEST_F(DesktopKeyboardTest, ClipboardOfAnotherProgramIsBackAfterTheDelay) {
    auto pasteboard = std::make_shared<QtPasteboard>();
    setPasteboard(pasteboard);
    // A small picture encoded in memory gives binary clipboard data that can be compared byte for
    // byte.
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    const struct {
        const char* type;
        QByteArray data;
    } cases[] = {{"text/plain", QByteArray("copied before the dictation")}, {"image/png", png}};
    for (const auto& [type, data] : cases) {
        // xclip stays in the background to serve the selection after the started process has
        // ended, so the clipboard has a real foreign owner.
        runToEnd(QStringLiteral("xclip"),
                 {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                  QString::fromLatin1(type), QStringLiteral("-i")},
                 data);
        // Qt hears of the new owner through an event. Delivering before that could save the old
        // content instead of what xclip has just set.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] {
            return !QGuiApplication::clipboard()->ownsClipboard() && !pasteboard->contents().isEmpty();
        })) << type;

        // The old content comes back 0.3 seconds after a delivery. Pasting is off, so no key is
        // pressed and only the clipboard changes.
        TextDelivery::restoreClipboardEnabled.write(true);
        TextDelivery::restoreClipboardTimeDelay.write(0.3);
        TextDelivery::autoPasteEnabled.write(false);
        KeyboardOutput output(sink, layout);
        TextDelivery delivery(output);
        delivery.deliverText(QStringLiteral("the result"));
        // Seeing the result first proves that the clipboard was replaced; otherwise the final
        // comparison would also pass if nothing had happened to it.
        ASSERT_TRUE(
            TestEnvironment::waitUntil([&] { return readClipboardText() == QStringLiteral("the result"); }));
        // 500 ms is longer than the 300 ms delay, so the restore is due within this pause.
        pauseFor(500ms);

        const QByteArray back = runToEnd(
            QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                      QStringLiteral("-t"), QString::fromLatin1(type), QStringLiteral("-o")});
        EXPECT_EQ(back, data) << type;
    }
    // The stored values are removed rather than overwritten, so later tests get the defaults.
    for (const QString& key :
         {TextDelivery::restoreClipboardEnabled.name(), TextDelivery::restoreClipboardTimeDelay.name(),
          TextDelivery::autoPasteEnabled.name()}) {
        UserDefaults::standard().removeValue(key);
    }
    setPasteboard(nullptr);
}

TEST_F(DesktopKeyboardTest, ACopyInAnotherProgramBeforeTheRestoreIsKept) {
    auto pasteboard = std::make_shared<QtPasteboard>();
    setPasteboard(pasteboard);
    runToEnd(QStringLiteral("xclip"),
             {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")},
             QByteArray("copied before"));
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return readClipboardText() == QStringLiteral("copied before"); }));
    TextDelivery::restoreClipboardEnabled.write(true);
    // The second copy below has to land within these 0.3 seconds, before the restore is due.
    TextDelivery::restoreClipboardTimeDelay.write(0.3);
    TextDelivery::autoPasteEnabled.write(false);
    KeyboardOutput output(sink, layout);
    TextDelivery delivery(output);
    delivery.deliverText(QStringLiteral("the result"));
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return readClipboardText() == QStringLiteral("the result"); }));

    // Takes the clipboard away from the delivery while its restore is still pending.
    runToEnd(QStringLiteral("xclip"),
             {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")},
             QByteArray("copied meanwhile"));
    // Waits until the restore would have run. It must have left the newer copy alone: neither the
    // result nor "copied before" may be there now.
    pauseFor(500ms);
    EXPECT_EQ(runToEnd(QStringLiteral("xclip"),
                       {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")}),
              QByteArray("copied meanwhile"));
    for (const QString& key :
         {TextDelivery::restoreClipboardEnabled.name(), TextDelivery::restoreClipboardTimeDelay.name(),
          TextDelivery::autoPasteEnabled.name()}) {
        UserDefaults::standard().removeValue(key);
    }
    setPasteboard(nullptr);
}

// Switches the display's keyboard layout for the test's duration.
class LayoutSwitch {
public:
    explicit LayoutSwitch(const QStringList& arguments) { ok_ = run(arguments); }
    // The destructor does not look up the earlier layout but sets plain us, so the session has to
    // start with that one. It also runs when an assertion ends the test early.
    ~LayoutSwitch() { run({QStringLiteral("-layout"), QStringLiteral("us")}); }
    bool ok() const { return ok_; }

private:
    static bool run(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("setxkbmap"), arguments);
        TestEnvironment::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10s);
        pauseFor(200ms); // let every client see the new keymap
        // The exit code means something only after a normal end, so both are checked.
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    bool ok_ = false;
};

TEST_F(DesktopKeyboardTest, OnAnotherLayoutPasteFindsItsVKeyAndTypingKeepsKeyPositions) {
    KeyboardOutput output(sink, layout);
    // Confirms the US layout as the starting point and makes the output read it once, so the check
    // after the switch shows that the earlier reading is replaced.
    ASSERT_EQ(output.layoutKeyCodes().value(QStringLiteral("v")), KeyboardOutput::usVKeyCode);
    const std::optional<QString> usName = output.currentKeyboardLayoutName();
    LayoutSwitch dvorak({QStringLiteral("-layout"), QStringLiteral("us"), QStringLiteral("-variant"),
                         QStringLiteral("dvorak")});
    ASSERT_TRUE(dvorak.ok());
    // The layout was read before the switch: what it kept must give way.
    EXPECT_EQ(output.layoutKeyCodes().value(QStringLiteral("v")), 47) << "Dvorak puts v on the period key";
    EXPECT_NE(output.currentKeyboardLayoutName(), usName);

    auto pasteboard = std::make_shared<QtPasteboard>();
    setPasteboard(pasteboard);
    {
        FocusedTextField target;
        ASSERT_TRUE(target.waitForFocus());
        TextDelivery delivery(output);
        // Pasting presses Ctrl with the key that gives v on the current layout, here key 47. On
        // Dvorak the US position of v would send Ctrl+K and nothing would be pasted.
        delivery.deliverText(QStringLiteral("pasted"));
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return target.text() == QStringLiteral("pasted"); }))
            << target.text().toStdString();
    }
    {
        FocusedTextField target;
        ASSERT_TRUE(target.waitForFocus());
        output.typeText(QStringLiteral("abc"));
        // The keys of a, b and c type a, x and j on Dvorak.
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return target.text() == QStringLiteral("axj"); }))
            << target.text().toStdString();
    }
    setPasteboard(nullptr);
}

TEST_F(DesktopKeyboardTest, PasteArrivesWhileTheUserStillHoldsAModifier) {
    auto pasteboard = std::make_shared<QtPasteboard>();
    setPasteboard(pasteboard);
    KeyboardOutput output(sink, layout);
    TextDelivery delivery(output);
    // A modifier still held down would join the paste combination: with Shift, for example, the
    // field would get Ctrl+Shift+V. Each modifier is tried alone to show that its own key is let
    // go and pressed again.
    const struct {
        const char* name;
        int keyCode;
    } held[] = {{"Shift", 56}, {"Alt", optionKey}, {"right Alt", 61}, {"Super", 55}};
    for (const auto& [name, keyCode] : held) {
        FocusedTextField target;
        ASSERT_TRUE(target.waitForFocus()) << name;
        ASSERT_TRUE(sink->postKey(keyCode, true)) << name;
        delivery.deliverText(QStringLiteral("pasted while held"));
        EXPECT_TRUE(TestEnvironment::waitUntil([&] {
            return target.text() == QStringLiteral("pasted while held");
        })) << name
            << ": " << target.text().toStdString();
        // Exactly the one key must be down: none missing, since the user is still holding it, and
        // no Ctrl left over from the paste.
        EXPECT_EQ(sink->heldModifierKeys(), std::vector<int>{keyCode}) << name << " is held again afterwards";
        // Lets go before the next case, which expects its own modifier to be the only one.
        ASSERT_TRUE(sink->postKey(keyCode, false)) << name;
        pauseFor(100ms);
        EXPECT_TRUE(sink->heldModifierKeys().empty()) << name;
    }
    setPasteboard(nullptr);
}

TEST_F(DesktopKeyboardTest, TypedTextArrivesWhileTheUserStillHoldsControlAndAlt) {
    FocusedTextField target;
    ASSERT_TRUE(target.waitForFocus());
    // With Ctrl and Alt down, typed letters would act as shortcuts and put no text into the field.
    ASSERT_TRUE(sink->postKey(controlKey, true));
    ASSERT_TRUE(sink->postKey(optionKey, true));
    KeyboardOutput output(sink, layout);
    output.typeText(QStringLiteral("typed while held"));
    EXPECT_TRUE(
        TestEnvironment::waitUntil([&] { return target.text() == QStringLiteral("typed while held"); }, 10s))
        << target.text().toStdString();
    // The text check above does not end the test when it fails, so these releases still run and no
    // modifier stays down on the shared display.
    sink->postKey(optionKey, false);
    sink->postKey(controlKey, false);
}

TEST_F(DesktopKeyboardTest, KeyMonitorSeesTheCopyKeyPressedInAnotherWindow) {
    auto monitor = XInputKeyMonitor::create();
    // The monitor is not tied to a window of this test; none is opened here, so the keys go to
    // whatever has the focus.
    ASSERT_TRUE(monitor && monitor->start());
    QList<std::pair<QString, int>> seen;
    QObject::connect(monitor.get(), &KeyMonitor::keyPressed, [&](const QString& text, int modifiers) {
        seen.append({text, modifiers});
    });
    // A quick Ctrl+C: Ctrl is up again before the monitor reads the events.
    ASSERT_TRUE(sink->postKey(controlKey, true));
    ASSERT_TRUE(sink->postKey(8, true));
    ASSERT_TRUE(sink->postKey(controlKey, false));
    ASSERT_TRUE(sink->postKey(8, false));
    // Key 7 is x and key 8 above is c. The x is sent last and marks the end: once it has been
    // seen, the c pressed before it must have been reported too.
    ASSERT_TRUE(sink->postKey(7, true)); // then x alone
    ASSERT_TRUE(sink->postKey(7, false));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        return std::any_of(seen.begin(), seen.end(),
                           [](const auto& key) { return key.first == QLatin1String("x"); });
    }));
    const auto c = std::find_if(seen.begin(), seen.end(),
                                [](const auto& key) { return key.first == QLatin1String("c"); });
    ASSERT_NE(c, seen.end());
    // Ctrl was down when c was pressed, though it is up by the time the event is handled. The
    // modifiers must therefore come from the order of events and not from the keyboard's current
    // state.
    EXPECT_EQ(c->second, KeyCombination::controlMask);
    const auto x = std::find_if(seen.begin(), seen.end(),
                                [](const auto& key) { return key.first == QLatin1String("x"); });
    // The x went down after Ctrl was released, so a modifier remembered from the c would show up
    // here.
    EXPECT_EQ(x->second, 0);
}

} // namespace
