#pragma once

// Diagnostics shared by every subsystem.
//
// `Logging` is the leveled logger: debug, info and error lines go to standard output with the
// prefix "[parlavinetto] ", or to a callback when one is set. `logInfo` and `logError` print a tagged
// line and also write the message to the system log. Every function may be called from any
// thread; none of them fails. Configure the level, the callback and the system log before
// logging starts.

#include <QString>
#include <QUrl>
#include <atomic>
#include <concepts>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

class SystemLog;

enum class LogLevel : int { debug = 1, info = 2, error = 3, none = 4 };

// The level with the given raw value (1 to 4), or none for any other number.
std::optional<LogLevel> logLevelFromRawValue(int rawValue);

// One item of a log line, turned into the text that printing the value would show.
class LogItem {
public:
    LogItem(const char* text) : text_(QString::fromUtf8(text)) {}
    LogItem(const QString& text) : text_(text) {}
    LogItem(std::string_view text) : text_(QString::fromUtf8(text.data(), qsizetype(text.size()))) {}
    LogItem(const std::string& text) : LogItem(std::string_view(text)) {}
    LogItem(bool value) : text_(value ? QStringLiteral("true") : QStringLiteral("false")) {}
    LogItem(const QUrl& url) : text_(url.toString()) {}
    LogItem(const std::filesystem::path& path) : text_(QString::fromStdString(path.string())) {}
    LogItem(const std::error_code& code) : text_(QString::fromStdString(code.message())) {}
    template <std::integral N>
        requires(!std::same_as<N, bool> && !std::same_as<N, char>)
    LogItem(N value) : text_(QString::number(value)) {}
    template <std::floating_point F> LogItem(F value) : text_(describeFloatingPoint(double(value))) {}

    const QString& text() const { return text_; }

private:
    static QString describeFloatingPoint(double value);
    QString text_;
};

class Logging {
public:
    using Callback = std::function<void(const QString&)>;

    static Logging& shared();

    LogLevel logLevel() const { return logLevel_; }
    void setLogLevel(LogLevel level) { logLevel_ = level; }
    // When set, receives each joined text instead of standard output (no prefix, no terminator).
    void setLoggingCallback(Callback callback);

    // Joins the items' texts with the separator and writes them, whatever the level.
    void log(std::initializer_list<LogItem> items, QStringView separator, QStringView terminator);

    static void debug(std::initializer_list<LogItem> items, QStringView separator = u" ",
                      QStringView terminator = u"\n");
    static void info(std::initializer_list<LogItem> items, QStringView separator = u" ",
                     QStringView terminator = u"\n");
    static void error(std::initializer_list<LogItem> items, QStringView separator = u" ",
                      QStringView terminator = u"\n");

    // The system log that logInfo and logError also write to; none writes nowhere.
    void setSystemLog(std::shared_ptr<SystemLog> systemLog);
    std::shared_ptr<SystemLog> systemLog() const;

private:
    Logging() = default;
    void logAt(LogLevel level, std::initializer_list<LogItem> items, QStringView separator,
               QStringView terminator);

    std::atomic<LogLevel> logLevel_ = LogLevel::debug;
    mutable std::mutex mutex_;
    Callback callback_;
    std::shared_ptr<SystemLog> systemLog_;
};

// Print "INFO: " or "ERROR: " and the message, then write the message to the system log.
// They ignore the logger's level.
void logInfo(const QString& message);
void logError(const QString& message);

// Writes text to standard output as one piece, flushed, so lines from threads never interleave.
void writeToStandardOutput(const QString& text);
