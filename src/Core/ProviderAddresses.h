#pragma once

// Where the language-model providers are reached when the model library tests a key or lists the
// models of a local server: one setting per provider, a scheme, a host and an optional port
// (a trailing "/" is ignored), so that a mirror or a test server can stand in.

#include "Platform/UserDefaults.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace ProviderAddressKeys {
inline const DefaultsKey<QString> openai{"openaiAddress", QStringLiteral("https://api.openai.com")};
inline const DefaultsKey<QString> anthropic{"anthropicAddress", QStringLiteral("https://api.anthropic.com")};
inline const DefaultsKey<QString> groq{"groqAddress", QStringLiteral("https://api.groq.com")};
inline const DefaultsKey<QString> ollama{"ollamaAddress", QStringLiteral("http://localhost:11434")};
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
