#include "Platform/linux/AtspiThread.h"

#include <atspi/atspi.h>
#include <dlfcn.h>

namespace {

thread_local bool onAccessibilityThread = false;

// A newly started application gets longer to answer.
constexpr int startupTimeoutMs = 3000;

gboolean runTask(gpointer data) {
    auto* task = static_cast<std::function<void()>*>(data);
    (*task)();
    return G_SOURCE_REMOVE;
}

void deleteTask(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

} // namespace

// libatspi attaches the direct connection it opens to each application to the default main
// context, which the Qt main loop runs: that connection's messages (replies to libatspi's own
// requests, the application going away) would be handled on the main thread while this thread
// uses the same objects. Connections set up on this thread stay on this thread's context.
extern "C" void atspi_dbus_connection_setup_with_g_main(DBusConnection* connection, GMainContext* context) {
    using SetUp = void (*)(DBusConnection*, GMainContext*);
    static const auto setUp =
        reinterpret_cast<SetUp>(dlsym(RTLD_NEXT, "atspi_dbus_connection_setup_with_g_main"));
    setUp(connection, onAccessibilityThread ? g_main_context_get_thread_default() : context);
}

AtspiThread& AtspiThread::shared() {
    // Never destroyed: elements may still hand it their last release while the process ends.
    static AtspiThread* instance = new AtspiThread();
    return *instance;
}

AtspiThread::AtspiThread() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    thread_ = std::thread([this] { main(); });
    std::unique_lock lock(startMutex_);
    started_.wait(lock, [this] { return ready_; });
}

void AtspiThread::main() {
    g_main_context_push_thread_default(context_);
    onAccessibilityThread = true;
    const int status = atspi_init();
    if (status == 0 || status == 1) {
        atspi_set_main_context(context_);
        atspi_set_timeout(callTimeoutMs, startupTimeoutMs);
    }
    {
        std::lock_guard lock(startMutex_);
        connected_ = status == 0 || status == 1;
        ready_ = true;
    }
    started_.notify_all();
    g_main_loop_run(loop_);
}

bool AtspiThread::isConnected() {
    std::lock_guard lock(startMutex_);
    return connected_;
}

void AtspiThread::post(std::function<void()> task) {
    g_main_context_invoke_full(context_, G_PRIORITY_DEFAULT, runTask,
                               new std::function<void()>(std::move(task)), deleteTask);
}
