#pragma once

// Launch at login as an XDG autostart entry: "$XDG_CONFIG_HOME/autostart/parlavinetto.desktop".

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
