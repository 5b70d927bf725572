#pragma once

// The status item as a system tray icon (freedesktop tray protocol, through Qt).

#include "Platform/StatusItem.h"

#include <QPointer>
#include <QSystemTrayIcon>

class TrayStatusItem final : public StatusItem {
    Q_OBJECT
public:
    explicit TrayStatusItem(QObject* parent = nullptr);

    void setIcon(const QIcon& icon) override;
    void setMenu(QMenu* menu) override;
    void popUpMenu(QMenu* menu) override;
    void show() override;
    bool isStatusAreaAvailable() const override;

private:
    void handleActivation(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon tray_;
    QPointer<QMenu> menu_;
};
