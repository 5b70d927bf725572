/*
 * Checks that the typed getters of a source answer only for a property that is present with the
 * right type, and that select() passes on the result of its callback.
 */
#include "Platform/InputSource.h"

#include <gtest/gtest.h>

namespace {

TEST(InputSource, PropertiesReadOnlyWhenPresentAndOfTheirType) {
    int selections = 0;
    const InputSource source(
        {
            {InputSource::idProperty, QStringLiteral("xkb:de(nodeadkeys)")},
            {InputSource::nameProperty, 7},
            {InputSource::selectCapableProperty, QStringLiteral("yes")},
        },
        [&selections] {
            ++selections;
            return 0;
        });
    EXPECT_EQ(source.id(), QStringLiteral("xkb:de(nodeadkeys)"));
    EXPECT_EQ(source.name(), std::nullopt) << "a number is not text";
    EXPECT_EQ(source.category(), std::nullopt) << "missing";
    EXPECT_EQ(source.stringProperty(QStringLiteral("Other")), std::nullopt);
    EXPECT_EQ(source.isSelectCapable(), std::nullopt) << "text is not a Boolean";
    // A stored false stays distinct from the nullopt of a missing or mistyped flag.
    EXPECT_EQ(InputSource({{InputSource::selectCapableProperty, false}}, {}).isSelectCapable(), false);

    EXPECT_EQ(source.select(), 0);
    EXPECT_EQ(selections, 1);
    EXPECT_NE(InputSource({}, {}).select(), 0) << "a source that cannot be selected reports a failure";
}

} // namespace
