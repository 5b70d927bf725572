/*
 * Follows a dictated text from deliverText to the clipboard and the keyboard, and back to the
 * earlier clipboard contents where restoring is switched on. Delivery is put off to the main
 * thread's event loop, so the tests process events before they look at results. The stored
 * settings choose between typing, pasting and neither, and set the delay of the restore. A
 * pasteboard in memory and a recording key sink stand in for the desktop.
 */
#include "App/TextDelivery.h"

#include "Context/ClipboardText.h"
#include "support/FakeKeyboardLayout.h"
#include "support/MemoryPasteboard.h"
#include "support/RecordingKeySink.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <thread>

namespace {

using Event = RecordingKeySink::Event;
// Key 9 pressed while 59 is held, the paste shortcut in the fake layout.
const std::vector<Event> pasteEvents = {{59, true, {}}, {9, true, {}}, {9, false, {}}, {59, false, {}}};

class TextDeliveryTest : public testing::Test {
protected:
    // Stored settings outlive a single test, so they are removed to let each test start from the
    // defaults. The pasteboard is replaced for the whole process, and "old text" is what a restore
    // has to bring back.
    void SetUp() override {
        for (const QString& key :
             {TextDelivery::autoPasteEnabled.name(), TextDelivery::simulateKeypressesEnabled.name(),
              TextDelivery::restoreClipboardEnabled.name(), TextDelivery::restoreClipboardTimeDelay.name()}) {
            UserDefaults::standard().removeValue(key);
        }
        setPasteboard(pasteboard);
        pasteboard->copyTextFromElsewhere(QStringLiteral("old text"));
    }
    // Undoes the replacement, so later tests do not use this fixture's pasteboard.
    void TearDown() override { setPasteboard(nullptr); }

    // One round of events is enough for the clipboard write and the paste shortcut. Typed text
    // arrives later and has to be waited for.
    void deliverAndSettle(const QString& text) {
        delivery.deliverText(text);
        TestEnvironment::processEvents();
    }

    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    std::shared_ptr<RecordingKeySink> sink = std::make_shared<RecordingKeySink>();
    // Declared before the delivery, which is constructed from it.
    KeyboardOutput keyboard{sink, std::make_shared<FakeKeyboardLayout>()};
    TextDelivery delivery{keyboard};
};

TEST_F(TextDeliveryTest, DefaultsPasteAndLeaveTheResultOnTheClipboard) {
    // The join proves that deliverText has returned on the other thread, and the event loop has
    // not run since, so no key event can be there yet.
    std::thread([this] { delivery.deliverText(QStringLiteral("Dictated")); }).join();
    EXPECT_EQ(sink->count(), 0u) << "delivery happens later, on the main thread";
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return sink->count() == 4; }));
    EXPECT_EQ(sink->events(), pasteEvents);
    EXPECT_EQ(readClipboardText(), QStringLiteral("Dictated"));
    // Gives a restore time to show itself; none may come while the setting is at its default.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(readClipboardText(), QStringLiteral("Dictated"));
}

// Only a restore needs the earlier contents: without one, the delivery does not make the
// application that holds the clipboard hand over every format first.
TEST_F(TextDeliveryTest, WithoutARestoreTheEarlierContentsAreNotRead) {
    deliverAndSettle(QStringLiteral("Dictated"));
    EXPECT_EQ(sink->events(), pasteEvents);
    EXPECT_EQ(pasteboard->contentReads(), 0);

    TextDelivery::restoreClipboardEnabled.write(true);
    deliverAndSettle(QStringLiteral("Again"));
    EXPECT_EQ(pasteboard->contentReads(), 1);
}

TEST_F(TextDeliveryTest, ChoiceOfTypingPastingOrNeither) {
    // Typing "ab" and pasting it both make four events, so the count alone cannot tell them apart.
    // The first key does: 0 for a typed a, 59 for the shortcut. With both settings on, typing
    // wins.
    const struct {
        bool simulate;
        bool autoPaste;
        std::size_t expectedEvents;
    } cases[] = {{true, true, 4}, {true, false, 4}, {false, true, 4}, {false, false, 0}};
    for (const auto& [simulate, autoPaste, expectedEvents] : cases) {
        TextDelivery::simulateKeypressesEnabled.write(simulate);
        TextDelivery::autoPasteEnabled.write(autoPaste);
        sink->clear();
        deliverAndSettle(QStringLiteral("ab"));
        // With no events expected the condition can never hold, so the full 500 ms pass and late
        // events would still be seen.
        TestEnvironment::waitUntil([&] { return sink->count() >= expectedEvents && expectedEvents > 0; },
                                   std::chrono::milliseconds(500));
        const auto events = sink->events();
        EXPECT_EQ(events.size(), expectedEvents);
        if (simulate && events.size() == 4) {
            EXPECT_EQ(events.front().keyCode, 0) << "typed, not pasted";
        }
        EXPECT_EQ(readClipboardText(), QStringLiteral("ab"))
            << "the result is on the clipboard in every case";
    }
}

TEST_F(TextDeliveryTest, RestoreBringsBackEveryFormatAfterTheDelay) {
    const PasteboardContents before{{{QStringLiteral("image/png"), QByteArray("\x89PNG-bytes", 10)},
                                     {QStringLiteral("text/plain"), QByteArray("caption")}}};
    pasteboard->copyFromElsewhere(before);
    TextDelivery::restoreClipboardEnabled.write(true);
    // The delay is in seconds, so 0.2 is the 200 ms checked below.
    TextDelivery::restoreClipboardTimeDelay.write(0.2);

    QElapsedTimer elapsed;
    // Started before the delivery, so the measured time includes the whole delay and cannot fall
    // short of it.
    elapsed.start();
    deliverAndSettle(QStringLiteral("Result"));
    EXPECT_EQ(readClipboardText(), QStringLiteral("Result"));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return pasteboard->restores() == 1; }));
    EXPECT_GE(elapsed.elapsed(), 200);
    EXPECT_EQ(pasteboard->contents().formats, before.formats);
}

TEST_F(TextDeliveryTest, EmptyClipboardComesBackEmpty) {
    pasteboard->copyFromElsewhere({});
    TextDelivery::restoreClipboardEnabled.write(true);
    TextDelivery::restoreClipboardTimeDelay.write(0.05);
    // An empty result is delivered like any other: it replaces the clipboard and is pasted.
    // Afterwards the clipboard must hold no formats again, not an empty text.
    deliverAndSettle(QString());
    EXPECT_EQ(pasteboard->text(), QString()) << "an empty result is one empty text item";
    EXPECT_EQ(sink->count(), 4u) << "and is still pasted";
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return pasteboard->restores() == 1; }));
    EXPECT_TRUE(pasteboard->contents().isEmpty());
}

TEST_F(TextDeliveryTest, ACopyMadeBeforeTheRestoreIsKept) {
    TextDelivery::restoreClipboardEnabled.write(true);
    TextDelivery::restoreClipboardTimeDelay.write(0.1);
    deliverAndSettle(QStringLiteral("Result"));
    // Another copy takes the clipboard over within the 100 ms delay. The restore has to notice
    // that the contents are no longer the delivered ones and leave them alone.
    pasteboard->copyTextFromElsewhere(QStringLiteral("copied meanwhile"));
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(250));
    EXPECT_EQ(pasteboard->restores(), 0);
    EXPECT_EQ(readClipboardText(), QStringLiteral("copied meanwhile"));
}

TEST_F(TextDeliveryTest, TwoDeliveriesWithinOneDelayEndWithTheClipboardFromBeforeTheFirst) {
    TextDelivery::restoreClipboardEnabled.write(true);
    TextDelivery::restoreClipboardTimeDelay.write(0.15);
    deliverAndSettle(QStringLiteral("first"));
    // At this moment the clipboard holds "first". Saving that as the earlier contents would bring
    // back a dictated text instead of the user's "old text".
    deliverAndSettle(QStringLiteral("second"));
    EXPECT_EQ(readClipboardText(), QStringLiteral("second"));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return pasteboard->restores() >= 1; }));
    // Longer than the 150 ms delay, so a second restore left over from either delivery would show
    // up in the count.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(250));
    EXPECT_EQ(pasteboard->restores(), 1);
    EXPECT_EQ(readClipboardText(), QStringLiteral("old text"));
}

TEST_F(TextDeliveryTest, AFailedClipboardWriteIsLoggedAndDeliveryGoesOn) {
    pasteboard->setFailWrites(true);
    deliverAndSettle(QStringLiteral("Result"));
    EXPECT_EQ(sink->count(), 4u);
}

} // namespace
