/*
 * Keeps the one installed pasteboard in a static slot, through which the reads and writes here
 * pass.
 */
#include "Context/ClipboardText.h"

#include "Foundation/Logging.h"

namespace {
std::shared_ptr<Pasteboard>& pasteboardSlot() {
    static std::shared_ptr<Pasteboard> pasteboard;
    return pasteboard;
}
} // namespace

void setPasteboard(std::shared_ptr<Pasteboard> pasteboard) {
    pasteboardSlot() = std::move(pasteboard);
}

// The pointer is borrowed: the slot keeps ownership, so don't hold it across a call to
// setPasteboard().
Pasteboard* installedPasteboard() {
    return pasteboardSlot().get();
}

void setClipboardText(const QString& text) {
    Pasteboard* pasteboard = installedPasteboard();
    if (pasteboard == nullptr || !pasteboard->setText(text)) {
        Logging::error({"Failed to write objects to the pasteboard"});
    }
}

QString readClipboardText() {
    Pasteboard* pasteboard = installedPasteboard();
    if (pasteboard == nullptr) {
        return QString();
    }
    // A pasteboard without text and an empty text look the same to the caller.
    return pasteboard->text().value_or(QString());
}
