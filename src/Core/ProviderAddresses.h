#pragma once

// Where the language-model providers are reached, for chat requests as for the model library's
// connection test and its list of a local server's models: one setting per provider, a scheme, a
// host and an optional port (a trailing "/" is ignored), so that a compatible server, a mirror or
// a test server can stand in.

#include "Platform/UserDefaults.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace ProviderAddressKeys {
inline const DefaultsKey<QString> openai{"openaiAddress", QStringLiteral("https://api.openai.com")};
inline const DefaultsKey<QString> anthropic{"anthropicAddress", QStringLiteral("https://api.anthropic.com")};
inline const DefaultsKey<QString> groq{"groqAddress", QStringLiteral("https://api.groq.com")};
inline const DefaultsKey<QString> ollama{"ollamaAddress", QStringLiteral("http://localhost:11434")};
// The parlavinetto service, for the "pv-" models.
inline const DefaultsKey<QString> parlavinetto{"parlavinettoServiceAddress",
                                               QStringLiteral("https://api.parlavinetto.app")};
} // namespace ProviderAddressKeys

namespace ProviderAddresses {
// The address of `path` (starting with "/") at the base address stored in `key`; none when the
// stored base is not an absolute http or https address without a path of its own.
std::optional<QUrl> endpoint(const DefaultsKey<QString>& key, const QString& path);
// Whether a request that carries a key may go to `url`: encrypted (https, wss) to any host,
// unencrypted (http, ws) only to this machine by name or loopback address, so that no one on the
// way can read the key.
bool mayCarryKey(const QUrl& url);
} // namespace ProviderAddresses
