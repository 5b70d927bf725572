#pragma once

// The names and user names of the front window (AxManager::collectNamesAndUsernames), captured
// once for everyone who asks until the next forget(): a dictation's speech keywords, its vocabulary
// hints and its language-model prompt share one walk of the window, which on a large web page takes
// the better part of a second. Any thread; the accessibility manager outlives the object.

#include <QFuture>
#include <QStringList>
#include <mutex>
#include <optional>

class AxManager;

class WindowNamesCapture {
public:
    explicit WindowNamesCapture(AxManager& axManager);

    // The one capture; the first call since the last forget() starts it.
    QFuture<QStringList> names();
    // The next call of names() captures the window again (a new dictation begins).
    void forget();

private:
    AxManager& axManager_;
    std::mutex mutex_;
    std::optional<QFuture<QStringList>> capture_;
};
