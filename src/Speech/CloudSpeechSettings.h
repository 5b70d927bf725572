#pragma once

// Where the cloud speech services are reached. Each address is a setting (scheme, host and
// optional port, no path) so that a test or a self-hosted relay can point the clients elsewhere.

#include "Platform/UserDefaults.h"

#include <QString>
#include <QUrl>

namespace CloudSpeechSettings {
// The pre-recorded requests of the streaming speech service.
inline const DefaultsKey<QString> speechServiceAddress{"speechServiceAddress",
                                                       QStringLiteral("https://api.deepgram.com")};
// The live stream of the same service.
inline const DefaultsKey<QString> speechStreamingAddress{"speechStreamingAddress",
                                                         QStringLiteral("wss://api.deepgram.com")};
// The OpenAI-compatible audio-transcription interface.
inline const DefaultsKey<QString> transcriptionServiceAddress{"transcriptionServiceAddress",
                                                              QStringLiteral("https://api.openai.com")};
} // namespace CloudSpeechSettings

// The most bytes of a speech service's answer to a whole recording (pre-recorded or uploaded):
// hours of words, each with its times.
inline constexpr qint64 maximumSpeechAnswerBytes = 32 * 1024 * 1024;
// The most bytes of one message of the live stream: a result holds the words of a few seconds.
inline constexpr quint64 maximumStreamMessageBytes = 1024 * 1024;

// `address` with `path` appended; an invalid URL when the address is not an absolute URL of one
// of `schemes`, already carries a path, query or fragment, or is unencrypted to another machine
// (every request to these services carries the key).
QUrl cloudEndpoint(const QString& address, const QString& path, const QStringList& schemes);

// "key=value" items joined by "&", each value percent-encoded so that only the unreserved
// characters of RFC 3986 stay as they are (a value can neither break the URL nor add items).
QString encodedQuery(const QList<QPair<QString, QString>>& items);
