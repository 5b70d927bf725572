/*
 * Cuts the text before replacing control characters, so the work stays small for huge input; the
 * appended count is that of the full text.
 */
#include "Core/ShortPrefix.h"

namespace {

QString oneLine(QString text) {
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            c = u' ';
        }
    }
    return text;
}

} // namespace

QString shortPrefix(const QString& text) {
    if (text.size() <= shortPrefixCharacters) {
        return oneLine(text);
    }
    return oneLine(text.first(shortPrefixCharacters)) + QStringLiteral("… (%1 characters)").arg(text.size());
}
