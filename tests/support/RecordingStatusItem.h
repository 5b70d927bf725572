#pragma once

// Status item double: keeps the icon and menu it was given and whether it was shown.

#include "Platform/StatusItem.h"

class RecordingStatusItem final : public StatusItem {
    Q_OBJECT
public:
    void setIcon(const QIcon& icon) override { icon_ = icon; }
    void setMenu(QMenu* menu) override { menu_ = menu; }
    void show() override { shown_ = true; }
    bool isStatusAreaAvailable() const override { return statusAreaAvailable_; }

    const QIcon& icon() const { return icon_; }
    QMenu* menu() const { return menu_; }
    bool shown() const { return shown_; }
    void setStatusAreaAvailable(bool available) { statusAreaAvailable_ = available; }

private:
    QIcon icon_;
    QMenu* menu_ = nullptr;
    bool shown_ = false;
    bool statusAreaAvailable_ = true;
};
