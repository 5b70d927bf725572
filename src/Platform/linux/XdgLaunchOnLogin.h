#pragma once

// Launch at login as an XDG autostart entry: "$XDG_CONFIG_HOME/autostart/parlavinetto.desktop".
// The entry is the registration: on while the file is there and not hidden by the desktop.
// Switching on writes it anew (so it starts this program even after it moved), with the program's
// path quoted by the desktop entry rules; switching off removes it. A failure is logged ("Failed
// to enable launch at login: ...") and reported, never thrown. Main thread.

#include "Platform/LaunchOnLogin.h"

#include <QString>

class XdgLaunchOnLogin final : public LaunchOnLogin {
public:
    // `executable` is the program the entry starts.
    explicit XdgLaunchOnLogin(QString executable);

    bool isEnabled() const override;
    void setEnabled(bool enabled) override;

    static QString entryPath();

private:
    QString executable_;
};
