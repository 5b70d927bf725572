/*
 * Turns a configured service address into a request URL and builds query strings; both functions
 * depend on their arguments alone and keep no state.
 */
#include "Speech/CloudSpeechSettings.h"

#include "Core/ProviderAddresses.h"

#include <QStringList>

QUrl cloudEndpoint(const QString& address, const QString& path, const QStringList& schemes) {
    QUrl base(address.trimmed(), QUrl::StrictMode);
    if (!base.isValid() || base.host().isEmpty() || !schemes.contains(base.scheme()) ||
        !(base.path().isEmpty() || base.path() == QStringLiteral("/")) || base.hasQuery() ||
        base.hasFragment() || !base.userInfo().isEmpty() || !ProviderAddresses::mayCarryKey(base)) {
        return {};
    }
    base.setPath(path);
    return base;
}

QString encodedQuery(const QList<QPair<QString, QString>>& items) {
    QStringList parts;
    parts.reserve(items.size());
    for (const auto& [key, value] : items) {
        // Percent-encoding leaves only ASCII, so fromLatin1 loses nothing: "a&b" becomes "a%26b".
        parts << QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
    }
    return parts.join(u'&');
}
