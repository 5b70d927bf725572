#include "Core/ProviderAddresses.h"

#include <QHostAddress>

std::optional<QUrl> ProviderAddresses::endpoint(const DefaultsKey<QString>& key, const QString& path) {
    QUrl base(key.read().trimmed(), QUrl::StrictMode);
    const bool web = base.scheme() == QLatin1String("https") || base.scheme() == QLatin1String("http");
    const QString basePath = base.path();
    if (!base.isValid() || !web || base.host().isEmpty() || !base.userInfo().isEmpty() || base.hasQuery() ||
        base.hasFragment() || !(basePath.isEmpty() || basePath == QLatin1String("/"))) {
        return std::nullopt;
    }
    base.setPath(path);
    return base;
}

bool ProviderAddresses::mayCarryKey(const QUrl& url) {
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss")) {
        return true;
    }
    const bool plain = scheme == QLatin1String("http") || scheme == QLatin1String("ws");
    return plain && (url.host() == QLatin1String("localhost") || QHostAddress(url.host()).isLoopback());
}
