/*
 * Reads and writes one boolean property on the session bus through the standard D-Bus Properties
 * interface, with one blocking call for each request.
 */
#include "Platform/linux/AtspiStatusSwitch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace {

QDBusMessage propertiesCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                          QStringLiteral("org.freedesktop.DBus.Properties"), method);
}

} // namespace

namespace AtspiStatusSwitch {

std::optional<bool> isEnabled() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage get = propertiesCall(QStringLiteral("Get"));
    get << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusMessage reply = bus.call(get, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    // Get returns the value inside a D-Bus variant, so it is unwrapped before its type is checked.
    // A value that is not a bool gives none and is not converted.
    const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::Bool) {
        return std::nullopt;
    }
    return value.toBool();
}

bool setEnabled(bool enabled) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage set = propertiesCall(QStringLiteral("Set"));
    // Set expects its third argument as a variant; a bare bool would give the message another
    // signature.
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
        << QVariant::fromValue(QDBusVariant(enabled));
    // An error reply, which is also what a timeout yields, gives false.
    return bus.call(set, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace AtspiStatusSwitch
