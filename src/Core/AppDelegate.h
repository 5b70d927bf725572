#pragma once

// The root object of the process: it is handed the platform services at start-up, installs the
// shared diagnostics, owns the status item and its menu, and lives until the process ends.
// Main thread only.

#include "Platform/PlatformServices.h"

#include <QMenu>
#include <QObject>

class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(PlatformServices services, QObject* parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();

    QMenu& menu() { return menu_; }

private:
    void buildContextMenu();

    PlatformServices services_;
    QMenu menu_;
};
