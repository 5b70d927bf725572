#pragma once

// The main queue: work posted here runs later on the main thread's event loop, in the order it
// was posted. Any thread may post. Work bound to a context object is dropped when that object
// is destroyed before the work runs, so a late result never reaches an object that is gone.

#include <QObject>
#include <functional>

namespace MainQueue {

// Runs `work` on the main thread, after the caller returns.
void async(std::function<void()> work);

// Runs `work` on the main thread unless `context` is destroyed first.
void async(QObject* context, std::function<void()> work);

// True on the thread that runs the application's event loop.
bool isMainThread();

} // namespace MainQueue
