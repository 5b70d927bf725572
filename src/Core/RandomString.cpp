/*
 * Builds the text one letter at a time, each an index below 26 drawn from the system generator; a
 * zero or negative length gives an empty string.
 */
#include "Core/RandomString.h"

#include <QRandomGenerator>

QString randomString(int length) {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString text;
    text.reserve(qMax(length, 0));
    for (int index = 0; index < length; ++index) {
        text.append(QChar::fromLatin1(letters[QRandomGenerator::system()->bounded(26)]));
    }
    return text;
}
