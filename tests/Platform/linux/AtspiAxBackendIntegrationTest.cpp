// The AT-SPI backend against the real accessibility bus: reads that cannot be answered in time.

#include "Platform/linux/AtspiAxBackend.h"
#include "Platform/linux/AtspiThread.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(AtspiAxBackendIntegrationTest, ReadsGiveUpAtTheTimeOutWhileTheAccessibilityThreadIsBusy) {
    AtspiAxBackend backend(200ms);
    if (!AtspiThread::shared().isConnected()) {
        GTEST_SKIP() << "needs the accessibility bus of the test session";
    }
    const AXUIElement systemWide = backend.createSystemWide();
    // Stands in for another application that does not answer.
    AtspiThread::shared().post([] { std::this_thread::sleep_for(1500ms); });
    const auto reply = backend.copyAttributeValue(systemWide, QStringLiteral("AXFocusedUIElement"));
    EXPECT_EQ(reply.error, kAXErrorCannotComplete);
    EXPECT_FALSE(reply.value);

    // Once the thread is free again, requests are answered again.
    std::this_thread::sleep_for(1600ms);
    const auto names = backend.copyAttributeNames(systemWide);
    EXPECT_EQ(names.error, kAXErrorSuccess);
    EXPECT_EQ(backend.copyAttributeValue(systemWide, QStringLiteral("AXNoSuchAttribute")).error,
              kAXErrorAttributeUnsupported);
    EXPECT_EQ(backend.copyAttributeValue(nullptr, QStringLiteral("AXRole")).error, kAXErrorIllegalArgument);
}

} // namespace
