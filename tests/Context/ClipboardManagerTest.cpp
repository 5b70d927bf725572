/*
 * Checks how clipboard changes are noticed, dated and reported, using an in-memory pasteboard, a
 * recording key monitor and a clock that the tests move by hand. Text is placed as if by another
 * program, then picked up by a direct check, by a read of the recent text, by the poll or by a
 * copy key, and the callback collects it in seen. The age of a text follows the settable clock,
 * while polling and key rechecks run in real time on the event loop. The last test covers the
 * plain read and write helpers without a manager.
 */
#include "Context/ClipboardManager.h"

#include "Context/ClipboardText.h"
#include "Platform/KeyCombination.h"
#include "support/MemoryPasteboard.h"
#include "support/RecordingKeyMonitor.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

class ClipboardManagerTest : public testing::Test {
protected:
    void SetUp() override {
        // The manager already exists at this point, as members are built before SetUp, so the
        // pasteboard is put in place ahead of the first check rather than ahead of the manager.
        setPasteboard(pasteboard);
        pasteboard->copyTextFromElsewhere(QStringLiteral("already there"));
    }
    void TearDown() override { setPasteboard(nullptr); }

    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    RecordingKeyMonitor monitor;
    // In milliseconds: the window of 3 seconds passed to recentClipboardText is 3000 of these.
    qint64 now = 1'700'000'000'000;
    // Declared after the monitor it points to, so it is destroyed before it.
    ClipboardManager manager{&monitor, [this] { return now; }};
    QStringList seen;
};

TEST_F(ClipboardManagerTest, FirstCheckCountsAsAChange) {
    EXPECT_EQ(manager.recentClipboardText(3), QStringLiteral("already there"));
    EXPECT_EQ(manager.changeCountLastUpdate(), now);
}

TEST_F(ClipboardManagerTest, RecentTextIsTheClipboardForLessThanTheWindow) {
    manager.checkClipboard();
    const struct {
        qint64 ageMs;
        // The upper bound is exclusive: at 2999 ms the text is still recent, at 3000 ms it no
        // longer is.
        const char* expected;
    } cases[] = {{0, "already there"}, {2999, "already there"}, {3000, ""}, {5000, ""}};
    const qint64 changedAt = now;
    for (const auto& [ageMs, expected] : cases) {
        now = changedAt + ageMs;
        // Reading must not renew the date of the change. If it did, the read at 3000 would follow
        // the one at 2999 by 1 ms and still return the text.
        EXPECT_EQ(manager.recentClipboardText(3), QString::fromUtf8(expected)) << ageMs;
    }
    pasteboard->copyFromElsewhere({{{QStringLiteral("image/png"), QByteArray("png")}}});
    EXPECT_EQ(manager.recentClipboardText(3), QString()) << "a clipboard without text reads as empty";
    EXPECT_EQ(manager.changeCountLastUpdate(), now);
}

TEST_F(ClipboardManagerTest, CallbackSeesEachChangeOnceIncludingTheSameTextAgain) {
    manager.startObserving([this](const QString& text) { seen << text; });
    manager.checkClipboard();
    manager.checkClipboard();
    // The text is equal to the one before, so comparing texts would miss this copy; it has to be
    // reported as a second change.
    pasteboard->copyTextFromElsewhere(QStringLiteral("already there"));
    manager.checkClipboard();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("already there"), QStringLiteral("already there")}));
}

TEST_F(ClipboardManagerTest, PollingSeesAChangeWithinASecond) {
    manager.startObserving([this](const QString& text) { seen << text; });
    // Takes the text from SetUp as the first entry, so a second entry can only come from the poll.
    manager.checkClipboard();
    pasteboard->copyTextFromElsewhere(QStringLiteral("from a menu"));
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return seen.size() == 2; }, std::chrono::milliseconds(2000)));
    EXPECT_LE(elapsed.elapsed(), 1200);
    manager.stopObserving();
    pasteboard->copyTextFromElsewhere(QStringLiteral("after stop"));
    // The condition never holds, so this just runs the event loop for 1200 ms, longer than a poll
    // takes to notice a change.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(1200));
    EXPECT_EQ(seen.size(), 2);
}

TEST_F(ClipboardManagerTest, CopyAndCutKeysMakeAQuickRecheck) {
    manager.startObserving([this](const QString& text) { seen << text; });
    manager.stopObserving(); // the poll stops; the key monitor stays
    // Uses up the change left by SetUp, which would otherwise be reported during the first case.
    manager.checkClipboard();
    seen.clear();
    const struct {
        const char* text;
        int modifiers;
        bool rechecks;
    } cases[] = {
        {"c", KeyCombination::controlMask, true},
        {"x", KeyCombination::controlMask | KeyCombination::shiftMask, true},
        {"C", KeyCombination::controlMask, false},
        {"c", 0, false},
        {"v", KeyCombination::controlMask, false},
    };
    for (const auto& [text, modifiers, rechecks] : cases) {
        seen.clear();
        pasteboard->copyTextFromElsewhere(QString::fromUtf8(text));
        monitor.press(QString::fromUtf8(text), modifiers);
        // A case that expects no recheck waits the full 200 ms, with the poll stopped so that it
        // cannot report the change instead.
        TestEnvironment::waitUntil([&] { return !seen.isEmpty(); }, std::chrono::milliseconds(200));
        EXPECT_EQ(!seen.isEmpty(), rechecks) << text << " " << modifiers;
        // Consumes a change that no key press picked up, so it cannot leak into the next case; the
        // clear at the top of the loop drops what this reports.
        manager.checkClipboard();
    }
}

TEST_F(ClipboardManagerTest, WithoutAKeyMonitorPollingStillRuns) {
    monitor.setAvailable(false);
    manager.startObserving([this](const QString& text) { seen << text; });
    // No direct check is made here, so the single entry is the text from SetUp, found by the poll.
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return seen.size() == 1; }, std::chrono::milliseconds(2000)));
}

TEST(ClipboardTextTest, SetReplacesEverythingWithOnePlainTextItem) {
    auto pasteboard = std::make_shared<MemoryPasteboard>();
    setPasteboard(pasteboard);
    pasteboard->copyFromElsewhere({{{QStringLiteral("image/png"), QByteArray("png")}}});
    EXPECT_EQ(readClipboardText(), QString());
    // Even an empty text replaces the picture: one format remains and it reads as empty.
    setClipboardText(QString());
    ASSERT_EQ(pasteboard->contents().formats.size(), 1);
    EXPECT_EQ(pasteboard->text(), QString());
    setPasteboard(nullptr);
    // With no pasteboard set, reading gives an empty text as well.
    EXPECT_EQ(readClipboardText(), QString());
}

} // namespace
