#pragma once

// The system clipboard (the desktop's CLIPBOARD selection) with a change counter that grows
// whenever its contents change, by this application or another. Main thread only.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <utility>

// Everything the clipboard held at one moment, every format with its data.
struct PasteboardContents {
    QList<std::pair<QString, QByteArray>> formats;

    bool isEmpty() const { return formats.isEmpty(); }
    std::optional<QByteArray> data(const QString& format) const {
        for (const auto& [name, bytes] : formats) {
            if (name == format) {
                return bytes;
            }
        }
        return std::nullopt;
    }
};

class Pasteboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual qint64 changeCount() const = 0;
    // The plain text on the clipboard, or none when it holds no text.
    virtual std::optional<QString> text() const = 0;
    // Replaces the whole contents with one plain-text item; false when the clipboard refused it.
    virtual bool setText(const QString& text) = 0;

    virtual PasteboardContents contents() const = 0;
    // Replaces the whole contents with the saved ones (an empty save clears the clipboard).
    virtual bool setContents(const PasteboardContents& contents) = 0;
    // True while the clipboard still holds what this application last wrote to it.
    virtual bool holdsOwnContents() const = 0;
};
