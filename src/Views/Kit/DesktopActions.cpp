/*
 * Fills the two actions with Qt's folder dialog and the desktop's own way of opening addresses.
 * Neither function captures anything, so a copy of the struct works on its own.
 */
#include "Views/Kit/DesktopActions.h"

#include "Foundation/Logging.h"

#include <QDesktopServices>
#include <QFileDialog>

DesktopActions DesktopActions::system() {
    return {[](QWidget* parent, const QString& title) -> std::optional<QString> {
                const QString folder =
                    QFileDialog::getExistingDirectory(parent, title, QString(), QFileDialog::ShowDirsOnly);
                // The dialog returns an empty string when cancelled.
                if (folder.isEmpty()) {
                    return std::nullopt;
                }
                return folder;
            },
            [](const QUrl& address) {
                if (address.scheme() != u"http" && address.scheme() != u"https") {
                    logError(QStringLiteral("Not opening an address that is not a web address: ") +
                             address.toString());
                    return;
                }
                QDesktopServices::openUrl(address);
            }};
}
