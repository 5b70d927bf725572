/*
 * Checks that a window's size and position are stored in the user defaults and given back to the
 * next window of the same name. A test makes a remembering window, which restores its frame on
 * construction, then changes the widget and reads what was stored, or stores a value first and
 * looks at where the window opens. All of them use one name and therefore one stored entry, so the
 * first test relies on that entry being absent when it starts.
 */
#include "Views/Kit/WindowFrameMemory.h"

#include "Platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const QString name = QStringLiteral("Notes");
const QSize defaultSize(500, 400);

QRect available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A window that remembers its frame, placed as it would be when it is made.
struct RememberingWindow {
    RememberingWindow() : memory(new WindowFrameMemory(widget, name, defaultSize)) {
        widget.setMinimumSize(200, 150);
        // The minimum size has to be set before this, because a stored frame below it, such as 100
        // by 100 against 200 by 150, must be refused.
        memory->restore();
    }
    // Declared before the memory, whose construction already uses the widget.
    QWidget widget;
    WindowFrameMemory* memory;
};

TEST(WindowFrameMemory, AWindowOpensWhereItWasLeft) {
    {
        RememberingWindow first;
        EXPECT_EQ(first.widget.size(), defaultSize) << "nothing stored yet";
        first.widget.show();
        first.widget.resize(420, 310);
        first.widget.move(available().topLeft() + QPoint(30, 40));
        first.widget.hide();
    }
    const auto stored = UserDefaults::standard().value(QStringLiteral("windowFrame.Notes"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ((*stored)["width"], 420);
    EXPECT_EQ((*stored)["height"], 310);

    RememberingWindow second;
    EXPECT_EQ(second.widget.size(), QSize(420, 310));
    EXPECT_EQ(second.widget.pos(), available().topLeft() + QPoint(30, 40));
}

TEST(WindowFrameMemory, MovingAShownWindowIsWrittenSoonWithoutClosingIt) {
    RememberingWindow window;
    window.widget.show();
    const QPoint moved = available().topLeft() + QPoint(11, 12);
    window.widget.move(moved);
    // The frame is written with a delay, so the test polls for it. As long as nothing is stored,
    // an empty rectangle stands in for the comparison.
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return WindowFrameMemory::storedFrame(name).value_or(QRect()).topLeft() == moved; }));
}

TEST(WindowFrameMemory, AFrameThatNoLongerFitsAScreenOrIsDamagedGivesTheDefault) {
    const QRect screen = available();
    struct Case {
        const char* name;
        nlohmann::json stored;
    };
    const std::vector<Case> cases{
        {"beyond the screen's right edge",
         {{"x", screen.right() - 100}, {"y", screen.top()}, {"width", 400}, {"height", 300}}},
        {"on a screen that is gone", {{"x", -5000}, {"y", 10}, {"width", 400}, {"height", 300}}},
        {"taller than the screen",
         {{"x", screen.left()}, {"y", screen.top()}, {"width", 400}, {"height", screen.height() + 1}}},
        {"smaller than the window's minimum",
         {{"x", screen.left()}, {"y", screen.top()}, {"width", 100}, {"height", 100}}},
        {"a member missing", {{"x", 10}, {"y", 10}, {"width", 400}}},
        {"a member of another type", {{"x", "10"}, {"y", 10}, {"width", 400}, {"height", 300}}},
        {"a width of zero", {{"x", 10}, {"y", 10}, {"width", 0}, {"height", 300}}},
        {"not an object", nlohmann::json::array({10, 10, 400, 300})},
    };
    for (const Case& c : cases) {
        // The value must be stored before the window is made, since the constructor reads it.
        UserDefaults::standard().setValue(QStringLiteral("windowFrame.Notes"), c.stored);
        RememberingWindow window;
        // On a screen smaller than 500 by 400 the default size itself is cut down to fit.
        EXPECT_EQ(window.widget.size(), defaultSize.boundedTo(screen.size())) << c.name;
        const QRect placed(window.widget.pos(), window.widget.size());
        EXPECT_TRUE(screen.contains(placed)) << c.name;
        EXPECT_NEAR(placed.center().x(), screen.center().x(), 1) << c.name << ": centred";
    }
}

TEST(WindowFrameMemory, AMaximisedWindowKeepsTheFrameItHadBefore) {
    RememberingWindow window;
    window.widget.show();
    window.widget.resize(420, 310);
    // Saving by hand puts 420 by 310 into the store before the window is maximised, without
    // waiting for the delayed write.
    ASSERT_TRUE(window.memory->save());
    window.widget.setWindowState(Qt::WindowMaximized);
    // Hiding must not replace the stored frame with the maximised one.
    window.widget.hide();
    EXPECT_EQ(WindowFrameMemory::storedFrame(name).value_or(QRect()).size(), QSize(420, 310));
}

} // namespace
