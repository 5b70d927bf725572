/*
 * Turns UTF-8 that may be cut in the middle of a character into text. takeWholeCharacters tests
 * the held bytes with isValid, up to the first NUL, and either empties the buffer into a string or
 * leaves it untouched to be completed by later bytes.
 */
#include "Modes/Utf8Bytes.h"

namespace Utf8Bytes {

// For the bytes E2 82 AC the lead gives 2, then 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, which
// is U+20AC.
bool isValid(QByteArrayView bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype index = 0;
    while (index < size) {
        const unsigned char lead = data[index];
        int length = 0;
        unsigned int minimum = 0;
        unsigned int code = 0;
        if (lead < 0x80) {
            ++index;
            continue;
        } else if ((lead & 0xe0) == 0xc0) {
            length = 2;
            minimum = 0x80;
            code = lead & 0x1f;
        } else if ((lead & 0xf0) == 0xe0) {
            length = 3;
            minimum = 0x800;
            code = lead & 0x0f;
        } else if ((lead & 0xf8) == 0xf0) {
            length = 4;
            minimum = 0x10000;
            code = lead & 0x07;
        } else {
            return false;
        }
        // Has to come before the loop below, which would otherwise read past the end of a
        // truncated sequence.
        if (index + length > size) {
            return false;
        }
        for (int offset = 1; offset < length; ++offset) {
            const unsigned char next = data[index + offset];
            if ((next & 0xc0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3f);
        }
        // Refuses overlong forms (C0 80 gives 0, below 0x80), values beyond Unicode's last code
        // point, and surrogates.
        if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
            return false;
        }
        index += length;
    }
    return true;
}

QByteArrayView upToFirstNul(QByteArrayView bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.first(nul);
}

QString takeWholeCharacters(QByteArray& held) {
    bool release = isValid(upToFirstNul(held));
    // A valid tail is enough for release, so one bad byte does not hold back what follows: FF 61
    // comes out as U+FFFD and "a", while E2 82 stays held.
    for (qsizetype suffix = 1; !release && suffix < held.size(); ++suffix) {
        release = isValid(upToFirstNul(QByteArrayView(held).last(suffix)));
    }
    if (!release) {
        return {};
    }
    const QString text = lossyText(upToFirstNul(held));
    held.clear();
    return text;
}

} // namespace Utf8Bytes
