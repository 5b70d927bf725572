/*
 * Checks that error reporting starts only after the stored switch allows it, and with which
 * options. The fixture installs a recording reporter, startErrorReporting reads the standard
 * defaults, and the test then asks the reporter what it was given.
 */
#include "Core/ErrorReportingStart.h"

#include "Core/AppSwitches.h"
#include "Foundation/ErrorReporting.h"
#include "support/RecordingCrashReporter.h"

#include <gtest/gtest.h>

namespace {

class ErrorReportingStartTest : public testing::Test {
protected:
    void SetUp() override {
        // Stored defaults can outlast a test, and the first half needs the switch unset, which has
        // to count as off.
        UserDefaults::standard().removeValue(AppSwitches::errorLoggingEnabled.name());
        setCrashReporter(reporter);
    }
    void TearDown() override { setCrashReporter(nullptr); }

    std::shared_ptr<RecordingCrashReporter> reporter = std::make_shared<RecordingCrashReporter>();
};

TEST_F(ErrorReportingStartTest, ReporterStartsOnlyWhenTheUserAllowsIt) {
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

} // namespace
