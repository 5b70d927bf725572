/*
 * Formats numbers for the log and lets a worker thread have something done on the main thread
 * before it goes on.
 */
#include "Speech/EagerLogText.h"

#include "Platform/MainQueue.h"

#include <charconv>
#include <future>

namespace {

template <typename F> QString shortest(F value) {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof(buffer), value);
    QString text = QString::fromLatin1(buffer, int(written.ptr - buffer));
    // No point, exponent or letter of "nan" and "inf" means a whole number: 3 becomes "3.0", while
    // "1e+20" stays.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i')) {
        text += QStringLiteral(".0");
    }
    return text;
}

} // namespace

QString shortestDecimal(float value) {
    return shortest(value);
}

QString shortestDecimal(double value) {
    return shortest(value);
}

void runOnMainAndWait(const std::function<void()>& work) {
    if (MainQueue::isMainThread()) {
        work();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    // The references stay valid because this frame waits below; the main thread must be free to
    // run its queue, or the wait does not end.
    MainQueue::async([&work, &done] {
        work();
        done.set_value();
    });
    finished.wait();
}
