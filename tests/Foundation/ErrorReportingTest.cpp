#include "Core/AppSwitches.h"
#include "Foundation/ErrorReporting.h"

#include "support/RecordingCrashReporter.h"

#include <gtest/gtest.h>

namespace {

class ErrorReportingTest : public testing::Test {
protected:
    void SetUp() override {
        UserDefaults::standard().removeValue(AppSwitches::errorLoggingEnabled.name());
        setCrashReporter(reporter);
    }
    void TearDown() override { setCrashReporter(nullptr); }

    std::shared_ptr<RecordingCrashReporter> reporter = std::make_shared<RecordingCrashReporter>();
};

TEST_F(ErrorReportingTest, ReporterStartsOnlyWhenTheUserAllowsIt) {
    startErrorReporting(UserDefaults::standard());
    EXPECT_FALSE(reporter->isStarted());

    ASSERT_TRUE(AppSwitches::errorLoggingEnabled.write(true));
    startErrorReporting(UserDefaults::standard());
    const auto options = reporter->startOptions();
    ASSERT_TRUE(options.has_value());
    EXPECT_FALSE(options->debugOutput);
    EXPECT_EQ(options->traceSampleRate, 1.0);
    EXPECT_FALSE(options->appHangTracking);
    EXPECT_EQ(options->reportAddress, QString()) << "no reporting address is built in";
}

TEST_F(ErrorReportingTest, ErrorsAreHandedOverWhetherOrNotStarted) {
    reportError(std::make_error_code(std::errc::no_such_file_or_directory));
    const auto captured = reporter->captured();
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0].domain, QStringLiteral("generic"));
    EXPECT_EQ(captured[0].code, ENOENT);
    EXPECT_FALSE(captured[0].description.isEmpty());
}

} // namespace
