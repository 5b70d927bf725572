/*
 * Posts work to the main thread through Qt's event queue.
 */
#include "Platform/MainQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

namespace MainQueue {

void async(std::function<void()> work) { async(QCoreApplication::instance(), std::move(work)); }

void async(QObject* context, std::function<void()> work) {
    // Without an application object there is no loop to run the work.
    if (context == nullptr) {
        std::fputs("[parlavinetto] main queue used without an application object; work dropped\n", stderr);
        return;
    }
    // Queued even when called on the main thread, so the work cannot run inside the caller.
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

bool isMainThread() {
    const auto* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

} // namespace MainQueue
