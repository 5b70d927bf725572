/*
 * Checks what the logger prints, at which level, and where else the text goes. Logging::debug,
 * info and error obey the level and put a prefix before the joined items; logInfo and logError
 * ignore the level, print their own tag and also feed the system log. The level, the callback and
 * the system log live in one shared object, so the fixture resets them after each test.
 */
#include "Foundation/Logging.h"

#include "support/RecordingSystemLog.h"

#include <gtest/gtest.h>

namespace {

class LoggingTest : public testing::Test {
protected:
    void TearDown() override {
        Logging::shared().setLogLevel(LogLevel::debug);
        Logging::shared().setLoggingCallback(nullptr);
        Logging::shared().setSystemLog(nullptr);
    }

    // Returns what the callback printed to standard output. GoogleTest allows one capture at a
    // time, so calls to this must not be nested.
    static std::string captured(const std::function<void()>& write) {
        testing::internal::CaptureStdout();
        write();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(LoggingTest, JoinsItemsWithTheSeparatorBehindThePrefix) {
    EXPECT_EQ(captured([] { Logging::debug({"A", "B"}, u"-"); }), "[parlavinetto] A-B\n");
    EXPECT_EQ(captured([] { Logging::info({"Loaded", 3, "models in", 0.25, "s:", true}); }),
              "[parlavinetto] Loaded 3 models in 0.25 s: true\n");
    // Without items the prefix and its space are still printed.
    EXPECT_EQ(captured([] { Logging::error({}); }), "[parlavinetto] \n");
    EXPECT_EQ(captured([] { Logging::debug({"no newline"}, u" ", u""); }), "[parlavinetto] no newline");
    // Whole doubles keep a ".0", so 60.0 cannot be mistaken for an integer; very large ones switch
    // to an exponent.
    EXPECT_EQ(captured([] { Logging::debug({60.0, -1.5, 1e21}); }), "[parlavinetto] 60.0 -1.5 1e+21\n");
}

TEST_F(LoggingTest, LevelDecidesWhatIsWritten) {
    struct Case {
        LogLevel level;
        bool debug, info, error;
    };
    // The level is a threshold: each one lets its own kind and the more severe kinds through, and
    // none blocks all three.
    const Case cases[] = {
        {LogLevel::debug, true, true, true},
        {LogLevel::info, false, true, true},
        {LogLevel::error, false, false, true},
        {LogLevel::none, false, false, false},
    };
    for (const Case& c : cases) {
        Logging::shared().setLogLevel(c.level);
        EXPECT_EQ(!captured([] { Logging::debug({"d"}); }).empty(), c.debug) << int(c.level);
        EXPECT_EQ(!captured([] { Logging::info({"i"}); }).empty(), c.info) << int(c.level);
        EXPECT_EQ(!captured([] { Logging::error({"e"}); }).empty(), c.error) << int(c.level);
    }
}

TEST_F(LoggingTest, TaggedLinesIgnoreTheLevelAndReachTheSystemLog) {
    auto systemLog = std::make_shared<RecordingSystemLog>();
    Logging::shared().setSystemLog(systemLog);
    // The strictest level, so any line that appears below has bypassed it.
    Logging::shared().setLogLevel(LogLevel::none);

    EXPECT_EQ(captured([] { logInfo(QStringLiteral("model loaded")); }), "INFO: model loaded\n");
    EXPECT_EQ(captured([] { logError(QStringLiteral("download failed")); }), "ERROR: download failed\n");

    const auto entries = systemLog->entries();
    ASSERT_EQ(entries.size(), 2u);
    // The system log gets the type as a separate value and the text without the printed tag.
    EXPECT_EQ(entries[0].first, SystemLogType::info);
    EXPECT_EQ(entries[0].second, QStringLiteral("model loaded"));
    EXPECT_EQ(entries[1].first, SystemLogType::error);
    EXPECT_EQ(entries[1].second, QStringLiteral("download failed"));
}

TEST_F(LoggingTest, DisabledSystemLogTypeIsNotWrittenButStillPrinted) {
    auto systemLog = std::make_shared<RecordingSystemLog>();
    systemLog->setEnabled(SystemLogType::info, false);
    Logging::shared().setSystemLog(systemLog);
    EXPECT_EQ(captured([] { logInfo(QStringLiteral("quiet")); }), "INFO: quiet\n");
    EXPECT_TRUE(systemLog->entries().empty());
}

TEST_F(LoggingTest, CallbackReceivesTheBareTextInsteadOfStandardOutput) {
    std::vector<QString> texts;
    // The callback refers to a local list that ends with the test body. TearDown then drops the
    // callback before another test can log.
    Logging::shared().setLoggingCallback([&](const QString& text) { texts.push_back(text); });
    // Neither the prefix nor the terminator reaches the callback, and nothing is printed while one
    // is set.
    EXPECT_EQ(captured([] { Logging::info({"x", "y"}, u", ", u"!\n"); }), "");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], QStringLiteral("x, y"));
}

TEST_F(LoggingTest, LevelFromRawValue) {
    // Valid raw values run from 1 to 4; the neighbours on both sides give no level instead of
    // being clamped.
    EXPECT_EQ(logLevelFromRawValue(0), std::nullopt);
    EXPECT_EQ(logLevelFromRawValue(5), std::nullopt);
    EXPECT_EQ(logLevelFromRawValue(1), LogLevel::debug);
    EXPECT_EQ(logLevelFromRawValue(3), LogLevel::error);
    EXPECT_EQ(logLevelFromRawValue(4), LogLevel::none);
}

} // namespace
