// The X server's layout groups as input sources: configured with setxkbmap, listed, selected.

#include "Platform/linux/XkbInputSources.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// `execute` waits for the program and returns its exit code, or a negative number if it could not
// start or crashed, so those cases count as failure too.
bool setLayouts(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("setxkbmap"), arguments) == 0;
}

class XkbInputSourcesTest : public testing::Test {
protected:
    // The layout belongs to the X server and outlives the test process, so it is set back to plain
    // `us`, also when a test ends early.
    void TearDown() override { setLayouts({QStringLiteral("-layout"), QStringLiteral("us")}); }
};

TEST_F(XkbInputSourcesTest, TheConfiguredLayoutsAreListedAndSelectable) {
    const auto inputs = XkbInputSources::create();
    if (!inputs) {
        GTEST_SKIP() << "needs the X display of the test session";
    }
    // Variants are matched to layouts by position. The empty part before the comma leaves `us`
    // without one and gives `nodeadkeys` to `de`.
    ASSERT_TRUE(setLayouts({QStringLiteral("-layout"), QStringLiteral("us,de"), QStringLiteral("-variant"),
                            QStringLiteral(",nodeadkeys")}));

    const auto sources = inputs->inputSources();
    ASSERT_TRUE(sources);
    ASSERT_EQ(sources->size(), 2u);
    EXPECT_EQ((*sources)[0].id(), QStringLiteral("xkb:us"));
    EXPECT_EQ((*sources)[1].id(), QStringLiteral("xkb:de(nodeadkeys)"));
    for (const InputSource& source : *sources) {
        EXPECT_FALSE(source.name().value_or(QString()).isEmpty());
        EXPECT_EQ(source.category(), QStringLiteral("KeyboardLayout"));
        EXPECT_EQ(source.isSelectCapable(), true);
    }
    const auto current = inputs->currentKeyboardInputSource();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->id(), QStringLiteral("xkb:us"));

    // Zero means success, but the current source is polled afterwards because the server's change
    // may take a moment to show.
    EXPECT_EQ((*sources)[1].select(), 0);
    EXPECT_TRUE(TestEnvironment::waitUntil([&] {
        const auto now = inputs->currentKeyboardInputSource();
        return now && now->id() == QStringLiteral("xkb:de(nodeadkeys)");
    }));
}

} // namespace
