#pragma once

// The application's item in the desktop's status area (the tray): an icon with a menu. Main
// thread only. Where no status area is running the item is kept but not shown, and the
// application goes on running; it appears when a status area starts.

#include <QIcon>
#include <QObject>

class QMenu;

class StatusItem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void setIcon(const QIcon& icon) = 0;
    virtual void setMenu(QMenu* menu) = 0;
    virtual void show() = 0;
    virtual bool isStatusAreaAvailable() const = 0;

Q_SIGNALS:
    // A plain click on the item (not the menu).
    void clicked();
};
