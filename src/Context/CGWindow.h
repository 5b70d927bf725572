#pragma once

// One entry of the desktop's on-screen window list (Platform/WindowList.h), front to back. Used
// by the menu-bar captures. Synchronous, stateless, any thread.

#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

struct CGWindow {
    QRectF frame; // in the window list's coordinates
    qint64 layer = 0;
    qint32 pid = 0;
    QString ownerName;
    std::optional<QString> windowName;
    QVariantMap rawInfo;

    // None (and a line on standard output) when bounds, layer, owner process or owner name is
    // missing or of another type.
    static std::optional<CGWindow> fromInfo(const QVariantMap& info);
    // The on-screen windows without desktop elements, in the list's order.
    static std::vector<CGWindow> onScreenWindows();

    bool isMenubarWindow() const;
};

// A whole number of a window dictionary: an integer, or a floating-point number without fraction.
std::optional<qint64> windowInfoInteger(const QVariant& value);
