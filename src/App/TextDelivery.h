#pragma once

// Delivers a finished text into the focused application through the clipboard: the text is put
// on the clipboard, then typed key by key or pasted, and the clipboard's earlier contents (every
// format, not only text) can come back after a delay. A restore happens only while the
// clipboard still holds what the delivery put there, so a copy the user made meanwhile is kept;
// a delivery made while an earlier one waits to restore carries the earlier saved contents over,
// so the clipboard ends as it was before the first. Main thread; deliverText() may be called
// from any thread and returns at once.

#include "App/KeyboardOutput.h"
#include "Core/TimeDelay.h"
#include "Platform/Pasteboard.h"
#include "Platform/UserDefaults.h"

#include <QObject>
#include <QString>
#include <optional>

class TextDelivery : public QObject {
    Q_OBJECT
public:
    inline static const DefaultsKey<bool> autoPasteEnabled{"autoPasteEnabled", true};
    inline static const DefaultsKey<bool> simulateKeypressesEnabled{"simulateKeypressesEnabled", false};
    inline static const DefaultsKey<bool> restoreClipboardEnabled{"restoreClipboardEnabled", false};
    // Seconds.
    inline static const DefaultsKey<double> restoreClipboardTimeDelay{
        "restoreClipboardTimeDelay", TimeDelay::defaultRestoreClipboardDelay()};

    // Uses the installed pasteboard (Context/ClipboardText.h).
    explicit TextDelivery(const KeyboardOutput& keyboard, QObject* parent = nullptr);

    void deliverText(const QString& text);

private:
    struct PendingRestore {
        PasteboardContents saved;
        qint64 writeCount = 0;
    };

    void deliverOnMainThread(const QString& text);

    const KeyboardOutput& keyboard_;
    std::optional<PendingRestore> pending_;
    quint64 generation_ = 0;
};
