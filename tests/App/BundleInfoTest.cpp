/*
 * Checks the name and version that the running application reports, and the answers for absent or
 * unsuitable values.
 */
#include "App/BundleInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(BundleInfo, TheRunningApplicationsValuesAndMissingKeys) {
    EXPECT_EQ(BundleInfo::main().appName(), QStringLiteral("parlavinetto"));
    EXPECT_EQ(BundleInfo::main().releaseVersionNumber(), QStringLiteral(PARLAVINETTO_VERSION));
    EXPECT_EQ(BundleInfo::main().appNameIfPresent(), QStringLiteral("parlavinetto"));

    // The number 42 is present but not text, so infoString answers with an empty string.
    const BundleInfo bare(QVariantMap{{QStringLiteral("COMMIT_ID"), 42}});
    EXPECT_EQ(bare.appNameIfPresent(), std::nullopt);
    EXPECT_EQ(bare.infoString(QStringLiteral("COMMIT_ID")), QString()) << "a value that is not text";
    EXPECT_EQ(bare.segmentWriteKey(), QString());
}

} // namespace
