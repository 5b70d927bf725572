#pragma once

// Watches the clipboard for changes and answers the recently copied text. The clipboard's
// change counter is polled every second, and looked at again 50 ms after the copy or cut key
// (Ctrl+C, Ctrl+X) is pressed anywhere on the desktop, when a key monitor is available. Main
// thread only; the callback is called on the main thread with the clipboard's text at every
// change seen.

#include "Platform/KeyMonitor.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class ClipboardManager : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const QString&)>;
    using Clock = std::function<qint64()>;

    static constexpr int pollIntervalMs = 1000;
    static constexpr int copyKeyRecheckMs = 50;
    // How recent a copy a dictation takes as its clipboard context.
    static constexpr qint64 dictationCopyWindowSeconds = 3;

    // `keyMonitor` may be null (then changes are seen at the next poll); `clock` gives
    // milliseconds since 1970.
    explicit ClipboardManager(KeyMonitor* keyMonitor = nullptr, Clock clock = {}, QObject* parent = nullptr);

    qint64 changeCount() const { return changeCount_; }
    qint64 changeCountLastUpdate() const { return changeCountLastUpdate_; }

    void startObserving(Callback callback);
    // The clipboard's text when it changed less than `seconds` ago, else "".
    QString recentClipboardText(qint64 seconds);
    void stopObserving();
    void installCopyKeyMonitor();
    void checkClipboard();

private:
    KeyMonitor* keyMonitor_;
    Clock clock_;
    qint64 changeCount_ = 0;
    qint64 changeCountLastUpdate_ = 0;
    QTimer observationTimer_;
    Callback clipboardUpdateCallback_;
    bool copyKeyMonitorInstalled_ = false;
};
