#include "App/TextDelivery.h"

#include "Context/ClipboardText.h"
#include "Foundation/Logging.h"
#include "Platform/MainQueue.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

TextDelivery::TextDelivery(const KeyboardOutput& keyboard, QObject* parent)
    : QObject(parent), keyboard_(keyboard) {}

void TextDelivery::deliverText(const QString& text) {
    MainQueue::async(this, [this, text] { deliverOnMainThread(text); });
}

void TextDelivery::deliverOnMainThread(const QString& text) {
    Pasteboard* pasteboard = installedPasteboard();
    const bool restoring = restoreClipboardEnabled.read();
    PasteboardContents saved;
    if (pending_ && pasteboard != nullptr && pasteboard->holdsOwnContents() &&
        pasteboard->changeCount() == pending_->writeCount) {
        saved = pending_->saved;
    } else if (pasteboard != nullptr && restoring) {
        // Another application may hold the clipboard: every format comes from it, one by one.
        saved = pasteboard->contents();
    }
    pending_.reset();

    // The paste key is looked up first, so that the application sees the new clipboard and the
    // shortcut together: one that reads the clipboard as soon as it changes would otherwise still
    // be waiting for this thread's answer when the keys arrive.
    const bool typing = simulateKeypressesEnabled.read();
    const std::optional<quint16> pasteKey =
        !typing && autoPasteEnabled.read() ? std::optional(keyboard_.pasteKeyCode()) : std::nullopt;
    setClipboardText(text);
    const qint64 writeCount = pasteboard != nullptr ? pasteboard->changeCount() : 0;

    if (typing) {
        keyboard_.typeText(text);
    } else if (pasteKey) {
        keyboard_.postShortcut(*pasteKey);
    }

    if (!restoring) {
        return;
    }
    const double delaySeconds = restoreClipboardTimeDelay.read();
    const double boundedSeconds = std::isfinite(delaySeconds) ? std::clamp(delaySeconds, 0.0, 86400.0) : 0.0;
    const int delayMs = int(std::lround(boundedSeconds * 1000));
    pending_ = PendingRestore{saved, writeCount};
    const quint64 generation = ++generation_;
    QTimer::singleShot(delayMs, this, [this, generation] {
        if (!pending_ || generation != generation_) {
            return; // a later delivery took this restore over
        }
        const PendingRestore restore = *pending_;
        pending_.reset();
        Pasteboard* current = installedPasteboard();
        if (current == nullptr || !current->holdsOwnContents() ||
            current->changeCount() != restore.writeCount) {
            Logging::debug({"Clipboard changed since the delivery; not restored"});
            return;
        }
        if (!current->setContents(restore.saved)) {
            Logging::error({"Failed to write objects to the pasteboard"});
        }
    });
}
