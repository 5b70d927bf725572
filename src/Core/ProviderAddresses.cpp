#include "Core/ProviderAddresses.h"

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
