#pragma once

// Status item double: keeps the icon and menu it was given, whether it was shown, and the menus
// popped up; the test sends the clicks.

#include "Platform/StatusItem.h"

#include <QMenu>
#include <QString>
#include <vector>

class RecordingStatusItem final : public StatusItem {
    Q_OBJECT
public:
    void setIcon(const QIcon& icon) override {
        icon_ = icon;
        ++iconChanges_;
    }
    void setMenu(QMenu* menu) override { menu_ = menu; }
    void popUpMenu(QMenu* menu) override { poppedUp_.push_back({menu, menu_}); }
    void show() override { shown_ = true; }
    bool isStatusAreaAvailable() const override { return statusAreaAvailable_; }

    const QIcon& icon() const { return icon_; }
    // The icon's name as the delegate set it (QIcon::name is empty for file icons).
    int iconChanges() const { return iconChanges_; }
    QMenu* menu() const { return menu_; }
    bool shown() const { return shown_; }
    void setStatusAreaAvailable(bool available) { statusAreaAvailable_ = available; }

    struct PopUp {
        QMenu* menu;
        QMenu* attachedMenu; // the menu attached while it popped up
    };
    const std::vector<PopUp>& poppedUp() const { return poppedUp_; }

    void leftClick() { Q_EMIT clicked(); }
    void rightClick() { Q_EMIT contextClicked(); }

private:
    QIcon icon_;
    int iconChanges_ = 0;
    QMenu* menu_ = nullptr;
    bool shown_ = false;
    bool statusAreaAvailable_ = true;
    std::vector<PopUp> poppedUp_;
};
