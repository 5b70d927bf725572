/*
 * Starts the capture while holding the mutex, so two callers at once cannot start two; both get
 * copies of one future.
 */
#include "Context/WindowNamesCapture.h"

#include "Context/AxManager.h"

WindowNamesCapture::WindowNamesCapture(AxManager& axManager) : axManager_(axManager) {}

QFuture<QStringList> WindowNamesCapture::names() {
    std::lock_guard lock(mutex_);
    if (!capture_) {
        capture_ = axManager_.collectNamesAndUsernames();
    }
    return *capture_;
}

void WindowNamesCapture::forget() {
    std::lock_guard lock(mutex_);
    capture_.reset();
}
