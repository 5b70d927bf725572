/*
 * Covers handing work to the main thread: closures posted from elsewhere wait until the event loop
 * runs, and those tied to a QObject are dropped once it is gone.
 */
#include "Platform/MainQueue.h"

#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(MainQueue, RunsLaterOnTheMainThreadInPostingOrder) {
    std::vector<int> order;
    std::vector<bool> onMain;
    // Joined at once, so the main thread is blocked while all three are posted and none can have
    // run before the empty check.
    std::thread([&] {
        EXPECT_FALSE(MainQueue::isMainThread());
        for (int index = 0; index < 3; ++index) {
            MainQueue::async([&, index] {
                order.push_back(index);
                onMain.push_back(MainQueue::isMainThread());
            });
        }
    }).join();
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(onMain, (std::vector<bool>{true, true, true}));
}

TEST(MainQueue, WorkForADestroyedContextIsDropped) {
    int runs = 0;
    auto context = std::make_unique<QObject>();
    MainQueue::async(context.get(), [&] { ++runs; });
    context.reset();
    QObject survivor;
    // Queued after the dropped one: had both run, the sum would be 11.
    MainQueue::async(&survivor, [&] { runs += 10; });
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return runs != 0; }));
    EXPECT_EQ(runs, 10);
}

} // namespace
