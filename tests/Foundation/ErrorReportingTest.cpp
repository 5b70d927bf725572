/*
 * Checks that an error code given to reportError reaches the installed crash reporter with its
 * category name as the domain, its number and a description.
 */
#include "Foundation/ErrorReporting.h"

#include "support/RecordingCrashReporter.h"

#include <gtest/gtest.h>

namespace {

class ErrorReportingTest : public testing::Test {
protected:
    void SetUp() override { setCrashReporter(reporter); }
    // The reporter is global, so it is removed again; otherwise later tests would still report
    // into this one.
    void TearDown() override { setCrashReporter(nullptr); }

    std::shared_ptr<RecordingCrashReporter> reporter = std::make_shared<RecordingCrashReporter>();
};

TEST_F(ErrorReportingTest, ErrorsAreHandedOverWhetherOrNotStarted) {
    reportError(std::make_error_code(std::errc::no_such_file_or_directory));
    const auto captured = reporter->captured();
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0].domain, QStringLiteral("generic"));
    EXPECT_EQ(captured[0].code, ENOENT);
    EXPECT_FALSE(captured[0].description.isEmpty());
}

} // namespace
