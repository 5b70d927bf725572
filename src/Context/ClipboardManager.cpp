/*
 * Detects clipboard changes by comparing the pasteboard's change counter with the last one seen.
 * The timer, the copy-key handler and recentClipboardText() all go through checkClipboard(), which
 * alone updates the counter and its time and calls the callback.
 */
#include "Context/ClipboardManager.h"

#include "Context/ClipboardText.h"
#include "Foundation/Logging.h"
#include "Platform/KeyCombination.h"

#include <QDateTime>

ClipboardManager::ClipboardManager(KeyMonitor* keyMonitor, Clock clock, QObject* parent)
    : QObject(parent), keyMonitor_(keyMonitor), clock_(std::move(clock)) {
    if (!clock_) {
        clock_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
    }
    observationTimer_.setInterval(pollIntervalMs);
    connect(&observationTimer_, &QTimer::timeout, this, &ClipboardManager::checkClipboard);
}

void ClipboardManager::startObserving(Callback callback) {
    clipboardUpdateCallback_ = std::move(callback);
    observationTimer_.start();
    installCopyKeyMonitor();
}

void ClipboardManager::checkClipboard() {
    Pasteboard* pasteboard = installedPasteboard();
    if (pasteboard == nullptr) {
        return;
    }
    const qint64 count = pasteboard->changeCount();
    if (count == changeCount_) {
        return;
    }
    // The counter is stored before the callback runs, so a callback that asks for recent text does
    // not report the same change again.
    changeCount_ = count;
    changeCountLastUpdate_ = clock_();
    Logging::debug({"Clipboard changed"});
    if (clipboardUpdateCallback_) {
        clipboardUpdateCallback_(readClipboardText());
    }
}

QString ClipboardManager::recentClipboardText(qint64 seconds) {
    // Checking first lets a copy made since the last poll count.
    checkClipboard();
    const qint64 elapsed = clock_() - changeCountLastUpdate_;
    // With 3 seconds, a change seen 2999 ms ago still counts and one seen 3000 ms ago does not.
    if (elapsed >= seconds * 1000) {
        return QString();
    }
    return readClipboardText();
}

void ClipboardManager::stopObserving() {
    observationTimer_.stop();
}

void ClipboardManager::installCopyKeyMonitor() {
    // The flag keeps repeated starts from connecting the handler twice; if the monitor fails to
    // start, it stays false and a later call tries again.
    if (copyKeyMonitorInstalled_ || keyMonitor_ == nullptr || !keyMonitor_->start()) {
        return;
    }
    copyKeyMonitorInstalled_ = true;
    connect(keyMonitor_, &KeyMonitor::keyPressed, this, [this](const QString& text, int modifiers) {
        if ((modifiers & KeyCombination::controlMask) &&
            (text == QLatin1String("c") || text == QLatin1String("x"))) {
            QTimer::singleShot(copyKeyRecheckMs, this, &ClipboardManager::checkClipboard);
        }
    });
}
