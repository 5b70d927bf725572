/*
 * Joins the items of a message into one text and hands it to the callback or, when none is set, to
 * standard output. The leveled functions go through logAt, which drops a message before any
 * joining is done, while logInfo and logError bypass both the level and the callback: they print
 * first and then offer the message to the system log. One mutex guards the callback and the system
 * log pointer, which are copied out under it and used after it is released; standard output has a
 * lock of its own.
 */
#include "Foundation/Logging.h"

#include "Foundation/SystemLog.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

std::optional<LogLevel> logLevelFromRawValue(int rawValue) {
    if (rawValue < int(LogLevel::debug) || rawValue > int(LogLevel::none)) {
        return std::nullopt;
    }
    return LogLevel(rawValue);
}

QString LogItem::describeFloatingPoint(double value) {
    if (std::isnan(value)) {
        return QStringLiteral("nan");
    }
    if (std::isinf(value)) {
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    }
    // Without a precision, to_chars gives the shortest text that reads back as the same double,
    // whatever the locale: 0.1 stays 0.1, and 3.0 comes out as 3, which gets its ".0" below.
    std::array<char, 64> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (ec != std::errc()) {
        return QString::number(value, 'g', 17);
    }
    QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    if (!text.contains(u'.') && !text.contains(u'e')) {
        text += QStringLiteral(".0");
    }
    return text;
}

Logging& Logging::shared() {
    static Logging instance;
    return instance;
}

void Logging::setLoggingCallback(Callback callback) {
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
}

void Logging::setSystemLog(std::shared_ptr<SystemLog> systemLog) {
    std::lock_guard lock(mutex_);
    systemLog_ = std::move(systemLog);
}

std::shared_ptr<SystemLog> Logging::systemLog() const {
    std::lock_guard lock(mutex_);
    return systemLog_;
}

void Logging::log(std::initializer_list<LogItem> items, QStringView separator, QStringView terminator) {
    QString joined;
    bool first = true;
    for (const LogItem& item : items) {
        if (!first) {
            joined += separator;
        }
        joined += item.text();
        first = false;
    }
    // Copied so that the callback runs with the mutex free: a callback that logs or sets another
    // callback would otherwise lock it twice.
    Callback callback;
    {
        std::lock_guard lock(mutex_);
        callback = callback_;
    }
    if (callback) {
        callback(joined);
        return;
    }
    writeToStandardOutput(QStringLiteral("[parlavinetto] ") + joined + terminator.toString());
}

void Logging::logAt(LogLevel level, std::initializer_list<LogItem> items, QStringView separator,
                    QStringView terminator) {
    // With the level at error (3), info (2) is dropped because 3 <= 2 is false; none (4) silences
    // all three leveled functions.
    if (int(logLevel_.load()) <= int(level)) {
        log(items, separator, terminator);
    }
}

void Logging::debug(std::initializer_list<LogItem> items, QStringView separator, QStringView terminator) {
    shared().logAt(LogLevel::debug, items, separator, terminator);
}

void Logging::info(std::initializer_list<LogItem> items, QStringView separator, QStringView terminator) {
    shared().logAt(LogLevel::info, items, separator, terminator);
}

void Logging::error(std::initializer_list<LogItem> items, QStringView separator, QStringView terminator) {
    shared().logAt(LogLevel::error, items, separator, terminator);
}

void writeToStandardOutput(const QString& text) {
    static std::mutex outputMutex;
    const QByteArray bytes = text.toUtf8();
    std::lock_guard lock(outputMutex);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

namespace {
void logTagged(SystemLogType type, QStringView tag, const QString& message) {
    writeToStandardOutput(tag.toString() + message + u'\n');
    if (const auto systemLog = Logging::shared().systemLog(); systemLog && systemLog->isEnabled(type)) {
        systemLog->write(type, message);
    }
}
} // namespace

void logInfo(const QString& message) { logTagged(SystemLogType::info, u"INFO: ", message); }

void logError(const QString& message) { logTagged(SystemLogType::error, u"ERROR: ", message); }
