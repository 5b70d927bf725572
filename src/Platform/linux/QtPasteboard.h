#pragma once

// The pasteboard on the desktop's CLIPBOARD selection through QClipboard. The change counter
// grows with every change Qt reports; whether the clipboard still holds our own contents is
// asked of the X server (ownership of the selection) together with that counter.

#include "Platform/Pasteboard.h"

class QtPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    // Needs the QGuiApplication.
    explicit QtPasteboard(QObject* parent = nullptr);

    qint64 changeCount() const override { return changeCount_; }
    std::optional<QString> text() const override;
    bool setText(const QString& text) override;
    PasteboardContents contents() const override;
    bool setContents(const PasteboardContents& contents) override;
    bool holdsOwnContents() const override;

private:
    qint64 changeCount_ = 1;
    qint64 ownWriteCount_ = -1;
};
