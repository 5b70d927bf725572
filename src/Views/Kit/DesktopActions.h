#pragma once

// The two desktop services the windows' controls call: choosing a folder and opening a web
// address in the user's browser. The system's are the real ones; tests and the screenshots
// give their own. Main thread.

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

struct DesktopActions {
    // The folder the user chose in a chooser titled `title`, or none when cancelled.
    std::function<std::optional<QString>(QWidget* parent, const QString& title)> chooseFolder;
    // Opens an http or https address in the browser; any other address is not opened (and
    // logged).
    std::function<void(const QUrl& address)> openUrl;

    static DesktopActions system();
};
