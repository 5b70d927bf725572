#pragma once

// Key monitor double: a test emits key presses itself; can be told that watching is unavailable.

#include "Platform/KeyMonitor.h"

class RecordingKeyMonitor final : public KeyMonitor {
    Q_OBJECT
public:
    bool start() override {
        ++starts_;
        return available_;
    }
    void press(const QString& text, int modifiers) { Q_EMIT keyPressed(text, modifiers); }
    void setAvailable(bool available) { available_ = available; }
    int starts() const { return starts_; }

private:
    bool available_ = true;
    int starts_ = 0;
};
