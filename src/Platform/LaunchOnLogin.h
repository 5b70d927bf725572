#pragma once

// Whether the application starts when the user logs in. Main thread.

class LaunchOnLogin {
public:
    virtual ~LaunchOnLogin() = default;
    virtual bool isEnabled() const = 0;
    // Failures are logged as "Failed to enable launch at login: " (or "disable") and the error.
    virtual void setEnabled(bool enabled) = 0;
};
