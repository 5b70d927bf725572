// The accessibility thread against the session bus of the test session: a connection that
// libatspi sets up for the default main context (as it does for the direct connection to each
// application) is served by the accessibility thread, never by the Qt main loop.

#include "Platform/linux/AtspiThread.h"
#include "support/TestEnvironment.h"

#include <atomic>
#include <atspi/atspi.h>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct SeenMessages {
    std::atomic<int> onAccessibilityThread = 0;
    std::atomic<int> elsewhere = 0;
};

DBusHandlerResult recordThread(DBusConnection*, DBusMessage* message, void* data) {
    if (dbus_message_is_method_call(message, "org.example.Probe", "Ping")) {
        auto* seen = static_cast<SeenMessages*>(data);
        ++(AtspiThread::shared().isCurrent() ? seen->onAccessibilityThread : seen->elsewhere);
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

TEST(AtspiThreadIntegrationTest, AConnectionSetUpForTheDefaultContextIsServedByTheAccessibilityThread) {
    if (!AtspiThread::shared().isConnected()) {
        GTEST_SKIP() << "needs the accessibility bus of the test session";
    }
    SeenMessages seen;
    auto* connection = *AtspiThread::shared().run<DBusConnection*>(
        [&seen] {
            DBusConnection* opened = dbus_bus_get_private(DBUS_BUS_SESSION, nullptr);
            if (opened) {
                dbus_connection_set_exit_on_disconnect(opened, FALSE);
                dbus_connection_add_filter(opened, recordThread, &seen, nullptr);
                atspi_dbus_connection_setup_with_g_main(opened, g_main_context_default());
            }
            return opened;
        },
        5s);
    ASSERT_TRUE(connection) << "no session bus";

    // The connection sends itself messages while the main thread runs the default context.
    constexpr int messages = 5;
    for (int index = 0; index < messages; ++index) {
        DBusMessage* ping = dbus_message_new_method_call(dbus_bus_get_unique_name(connection),
                                                         "/org/example/Probe", "org.example.Probe", "Ping");
        dbus_message_set_no_reply(ping, TRUE);
        dbus_connection_send(connection, ping, nullptr);
        dbus_message_unref(ping);
    }
    dbus_connection_flush(connection);
    TestEnvironment::waitUntil([&] { return seen.onAccessibilityThread + seen.elsewhere == messages; }, 5s);

    EXPECT_EQ(seen.onAccessibilityThread, messages);
    EXPECT_EQ(seen.elsewhere, 0);

    AtspiThread::shared().run<bool>(
        [connection] {
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
            return true;
        },
        5s);
}

} // namespace
