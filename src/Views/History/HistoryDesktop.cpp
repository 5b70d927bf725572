/*
 * Supplies the real desktop services as three callables: two modal message boxes and a folder
 * reveal. The reveal first asks the file manager over D-Bus, then falls back to opening the folder
 * by URL, and logs an error when both fail.
 */
#include "Views/History/HistoryDesktop.h"

#include "Foundation/Logging.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {

// False means the caller should try another way: no session bus, no such service, an error reply
// or no reply in time.
bool showItemsInFileManager(const QString& folder) {
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    const auto* interface = bus.interface();
    if (!bus.isConnected() || !interface) {
        return false;
    }
    const auto registered = interface->isServiceRegistered(service);
    const auto activatable = interface->activatableServiceNames();
    // A service that is not running still counts if the bus can start it on demand.
    if (!registered.value() && !(activatable.isValid() && activatable.value().contains(service))) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/org/freedesktop/FileManager1"), service, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(folder).toString()} << QString();
    // Blocks the calling thread until the reply, for at most 5 seconds.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

HistoryDesktop HistoryDesktop::system() {
    return {[](QWidget* parent, const QString& question, const QString& action) {
                QMessageBox box(QMessageBox::Warning, QStringLiteral("History"), question,
                                QMessageBox::Cancel, parent);
                // Plain text keeps markup characters in the question from being rendered as
                // formatting.
                box.setTextFormat(Qt::PlainText);
                QPushButton* confirm = box.addButton(action, QMessageBox::DestructiveRole);
                box.setDefaultButton(QMessageBox::Cancel);
                box.exec();
                // Compares with the added button, so Cancel, Escape and closing the box all count
                // as a refusal.
                return box.clickedButton() == confirm;
            },
            [](QWidget* parent, const QString& title, const QString& message) {
                QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Ok, parent);
                box.setTextFormat(Qt::PlainText);
                box.exec();
            },
            [](const QString& folder) {
                if (showItemsInFileManager(folder)) {
                    return true;
                }
                if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) {
                    return true;
                }
                logError(QStringLiteral("Could not show the folder ") + folder);
                return false;
            }};
}
