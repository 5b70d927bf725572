/*
 * Guards the captured texts with one mutex and signals their changes, while the display state is
 * set without a lock.
 */
#include "App/ApplicationState.h"

QString ApplicationState::activeClipboardContent() const {
    std::lock_guard lock(mutex_);
    return activeClipboardContent_;
}

// The inner block releases the lock before the signal, because a directly connected slot that
// reads the text back would deadlock on the non-recursive mutex. Setting an equal text emits
// nothing.
void ApplicationState::setActiveClipboardContent(const QString& text) {
    {
        std::lock_guard lock(mutex_);
        if (activeClipboardContent_ == text) {
            return;
        }
        activeClipboardContent_ = text;
    }
    Q_EMIT capturedContextChanged();
}

QString ApplicationState::activeSelectionContent() const {
    std::lock_guard lock(mutex_);
    return activeSelectionContent_;
}

void ApplicationState::setActiveSelectionContent(const QString& text) {
    {
        std::lock_guard lock(mutex_);
        if (activeSelectionContent_ == text) {
            return;
        }
        activeSelectionContent_ = text;
    }
    Q_EMIT capturedContextChanged();
}

void ApplicationState::setDisplayState(std::optional<DisplayState> state) {
    displayState_ = state;
    Q_EMIT displayStateChanged();
}
