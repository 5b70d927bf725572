#include "App/ApplicationState.h"

QString ApplicationState::activeClipboardContent() const {
    std::lock_guard lock(mutex_);
    return activeClipboardContent_;
}

void ApplicationState::setActiveClipboardContent(const QString& text) {
    std::lock_guard lock(mutex_);
    activeClipboardContent_ = text;
}

QString ApplicationState::activeSelectionContent() const {
    std::lock_guard lock(mutex_);
    return activeSelectionContent_;
}

void ApplicationState::setActiveSelectionContent(const QString& text) {
    std::lock_guard lock(mutex_);
    activeSelectionContent_ = text;
}

void ApplicationState::setDisplayState(std::optional<DisplayState> state) {
    displayState_ = state;
    Q_EMIT displayStateChanged();
}
