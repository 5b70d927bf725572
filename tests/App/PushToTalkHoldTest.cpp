#include "App/PushToTalkHold.h"

#include "App/KeyboardManager.h"
#include "Core/AppSwitches.h"
#include "support/RecordingShortcutRegistry.h"

#include <gtest/gtest.h>

namespace {

TEST(PushToTalkHoldTest, ReleaseTogglesOnlyAfterAHoldWithPushToTalkOn) {
    const struct {
        bool pushToTalk;
        qint64 holdMs;
        int expectedReleases;
    } cases[] = {{true, 150, 0}, {true, 199, 0}, {true, 200, 1}, {true, 250, 1}, {false, 250, 0}};
    RecordingShortcutRegistry registry(UserDefaults::standard());
    for (const auto& [pushToTalk, holdMs, expectedReleases] : cases) {
        AppSwitches::pushToTalkEnabled.write(pushToTalk);
        qint64 now = 1'700'000'000'000;
        int presses = 0;
        int releases = 0;
        PushToTalkHold hold([&] { ++presses; }, [&] { ++releases; }, [&] { return now; });
        hold.install(registry, ShortcutName::toggleRecording);

        registry.press(ShortcutName::toggleRecording);
        EXPECT_EQ(hold.pressedAt(), now);
        now += holdMs;
        registry.release(ShortcutName::toggleRecording);
        EXPECT_EQ(presses, 1);
        EXPECT_EQ(releases, expectedReleases)
            << "push-to-talk " << pushToTalk << ", hold " << holdMs << " ms";
    }
}

} // namespace
