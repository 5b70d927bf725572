#pragma once

// Launch-at-login double: a switch that counts the times it was set.

#include "Platform/LaunchOnLogin.h"

class RecordingLaunchOnLogin final : public LaunchOnLogin {
public:
    bool isEnabled() const override { return enabled; }
    void setEnabled(bool value) override {
        enabled = value;
        ++setCount;
    }

    bool enabled = false;
    int setCount = 0;
};
