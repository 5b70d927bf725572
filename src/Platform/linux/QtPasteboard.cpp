/*
 * Reads, replaces and restores the clipboard, and tells whether it still holds what was last
 * written here. Each change Qt signals raises a counter; the writing methods note its value, and
 * holdsOwnContents() compares the two. contents() and setContents() form a pair: what the first
 * saves, the second puts back format by format.
 */
#include "Platform/linux/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

QtPasteboard::QtPasteboard(QObject* parent) : Pasteboard(parent) {
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        // Qt also signals changes of the mouse selection, which must not count as clipboard
        // changes.
        if (mode == QClipboard::Clipboard) {
            ++changeCount_;
        }
    });
}

std::optional<QString> QtPasteboard::text() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (data == nullptr) {
        return std::nullopt;
    }
    // Not hasText(): it lists the clipboard's formats, and Qt lists them with every image format
    // its plugins read, loading each plugin. Empty text is no text.
    QString text = data->text();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

bool QtPasteboard::setText(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    // Noted after the write, so that a change signalled during setMimeData() counts as our own.
    ownWriteCount_ = changeCount_;
    return QGuiApplication::clipboard()->ownsClipboard();
}

PasteboardContents QtPasteboard::contents() const {
    PasteboardContents saved;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (data == nullptr) {
        return saved;
    }
    for (const QString& format : data->formats()) {
        // Qt's own image type is a view of the image/* formats, which are saved themselves.
        if (format == QLatin1String("application/x-qt-image")) {
            continue;
        }
        const QByteArray bytes = data->data(format);
        // An empty entry is kept only for text formats; other formats without bytes are left out.
        if (bytes.isEmpty() && !format.startsWith(QLatin1String("text/"))) {
            continue;
        }
        saved.formats.append({format, bytes});
    }
    return saved;
}

bool QtPasteboard::setContents(const PasteboardContents& contents) {
    if (contents.isEmpty()) {
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        // The counter starts at 1 and only grows, so -1 never matches it: a cleared clipboard is
        // not reported as our own contents.
        ownWriteCount_ = -1;
        return true;
    }
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : contents.formats) {
        data->setData(format, bytes);
    }
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    ownWriteCount_ = changeCount_;
    return QGuiApplication::clipboard()->ownsClipboard();
}

bool QtPasteboard::holdsOwnContents() const {
    // Ownership alone would also hold after other code in this process set the clipboard; the
    // counter tells that case apart.
    return ownWriteCount_ == changeCount_ && QGuiApplication::clipboard()->ownsClipboard();
}
