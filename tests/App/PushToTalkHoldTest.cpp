#include "App/PushToTalkHold.h"

#include "App/KeyboardManager.h"
#include "Core/AppSwitches.h"
#include "support/RecordingShortcutRegistry.h"

#include <gtest/gtest.h>

namespace {

// The hold is measured on the steady clock: the system time set back or forward while the key
// is down (a time server's correction, a change by hand) neither swallows nor invents a release.
TEST(PushToTalkHoldTest, ReleaseTogglesOnlyAfterAHoldWithPushToTalkOn) {
    constexpr qint64 hourMs = 3'600'000;
    const struct {
        bool pushToTalk;
        qint64 holdMs;
        qint64 systemTimeShiftMs;
        int expectedReleases;
    } cases[] = {{true, 150, 0, 0},  {true, 199, 0, 0},        {true, 200, 0, 1},     {true, 250, 0, 1},
                 {false, 250, 0, 0}, {true, 2000, -hourMs, 1}, {true, 100, hourMs, 0}};
    RecordingShortcutRegistry registry(UserDefaults::standard());
    for (const auto& [pushToTalk, holdMs, systemTimeShiftMs, expectedReleases] : cases) {
        AppSwitches::pushToTalkEnabled.write(pushToTalk);
        qint64 systemTime = 1'700'000'000'000;
        qint64 steadyTime = 5'000;
        int presses = 0;
        int releases = 0;
        PushToTalkHold hold([&] { ++presses; }, [&] { ++releases; }, [&] { return systemTime; },
                            [&] { return steadyTime; });
        hold.install(registry, ShortcutName::toggleRecording);

        registry.press(ShortcutName::toggleRecording);
        EXPECT_EQ(hold.pressedAt(), systemTime);
        systemTime += holdMs + systemTimeShiftMs;
        steadyTime += holdMs;
        registry.release(ShortcutName::toggleRecording);
        EXPECT_EQ(presses, 1);
        EXPECT_EQ(releases, expectedReleases) << "push-to-talk " << pushToTalk << ", hold " << holdMs
                                              << " ms, system time moved by " << systemTimeShiftMs << " ms";
    }
}

} // namespace
