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
    // With a menu attached every click opens it; with none (null) the clicks are signalled.
    virtual void setMenu(QMenu* menu) = 0;
    // Opens the menu once at the item, whether attached or not.
    virtual void popUpMenu(QMenu* menu) = 0;
    virtual void show() = 0;
    virtual bool isStatusAreaAvailable() const = 0;

Q_SIGNALS:
    // A left click while no menu is attached.
    void clicked();
    // A right click, or a left click with Ctrl held, while no menu is attached.
    void contextClicked();
};
