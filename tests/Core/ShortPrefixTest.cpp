/*
 * Checks that shortPrefix turns line breaks and tabs into one space each and cuts a text of more
 * than 200 characters, appending its full length: 200 pass whole, 201 become the first 200 plus
 * the count.
 */
#include "Core/ShortPrefix.h"

#include <gtest/gtest.h>

namespace {

TEST(ShortPrefix, IsOneLineAndSaysHowLongTheWholeTextIs) {
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("Incorrect API key"), QStringLiteral("Incorrect API key")},
        {QString(200, u'x'), QString(200, u'x')},
        {QString(201, u'x'), QString(200, u'x') + QStringLiteral("… (201 characters)")},
        {QStringLiteral("line one\n[parlavinetto] a line of its own\r\tend"),
         QStringLiteral("line one [parlavinetto] a line of its own  end")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortPrefix(c.text), c.shown) << c.text.toStdString();
    }
}

} // namespace
