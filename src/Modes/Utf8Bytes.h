#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Utf8Bytes {

// Whether the bytes are complete, well-formed UTF-8 (no truncated or overlong sequence).
bool isValid(QByteArrayView bytes);
// The bytes before the first NUL byte (all of them when there is none).
QByteArrayView upToFirstNul(QByteArrayView bytes);
// The bytes as text, each invalid sequence replaced by U+FFFD.
inline QString lossyText(QByteArrayView bytes) {
    return QString::fromUtf8(bytes);
}

} // namespace Utf8Bytes
