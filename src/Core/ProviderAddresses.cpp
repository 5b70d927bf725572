/*
 * Builds request addresses from a stored base address and decides whether a key may be sent to a
 * given address. The host check works on the text alone and looks up no names.
 */
#include "Core/ProviderAddresses.h"

#include <arpa/inet.h>

namespace {

// 127.0.0.0/8, ::1, or a loopback IPv4 address written as IPv6 (::ffff:127.x.y.z).
bool isLoopbackAddress(const QString& host) {
    const QByteArray text = host.toLatin1();
    in_addr version4{};
    if (inet_pton(AF_INET, text.constData(), &version4) == 1) {
        return (ntohl(version4.s_addr) >> 24) == 127;
    }
    in6_addr version6{};
    if (inet_pton(AF_INET6, text.constData(), &version6) != 1) {
        return false;
    }
    if (IN6_IS_ADDR_LOOPBACK(&version6)) {
        return true;
    }
    // A mapped address holds its IPv4 octets in bytes 12 to 15, so byte 12 is the first octet.
    return IN6_IS_ADDR_V4MAPPED(&version6) && version6.s6_addr[12] == 127;
}

} // namespace

std::optional<QUrl> ProviderAddresses::endpoint(const DefaultsKey<QString>& key, const QString& path) {
    QUrl base(key.read().trimmed(), QUrl::StrictMode);
    const bool web = base.scheme() == QLatin1String("https") || base.scheme() == QLatin1String("http");
    const QString basePath = base.path();
    if (!base.isValid() || !web || base.host().isEmpty() || !base.userInfo().isEmpty() || base.hasQuery() ||
        base.hasFragment() || !(basePath.isEmpty() || basePath == QLatin1String("/"))) {
        return std::nullopt;
    }
    // setPath replaces a lone "/" in the base, so no double slash arises.
    base.setPath(path);
    return base;
}

bool ProviderAddresses::mayCarryKey(const QUrl& url) {
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss")) {
        return true;
    }
    const bool plain = scheme == QLatin1String("http") || scheme == QLatin1String("ws");
    return plain && (url.host() == QLatin1String("localhost") || isLoopbackAddress(url.host()));
}
