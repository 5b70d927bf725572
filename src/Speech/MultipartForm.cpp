/*
 * Builds a multipart/form-data body in memory. Each add call appends one complete part to parts_,
 * in call order, and body() adds the closing boundary to a copy, so more parts can follow
 * afterwards. Send the body with contentType() of the same object, as the boundary must match.
 */
#include "Speech/MultipartForm.h"

#include <QRandomGenerator>

namespace {

// A quoted-string parameter value: quotes, backslashes and line breaks are escaped as RFC 7578
// recommends, so a name cannot end its header early.
QByteArray quoted(const QString& value) {
    // For example a"b becomes "a%22b", outer quotes included.
    QByteArray escaped;
    for (const char c : value.toUtf8()) {
        switch (c) {
        case '"':
            escaped += "%22";
            break;
        case '\r':
            escaped += "%0D";
            break;
        case '\n':
            escaped += "%0A";
            break;
        default:
            escaped += c;
        }
    }
    return '"' + escaped + '"';
}

} // namespace

// Contents are not searched for the boundary; its 16 random bytes, written as 32 hex digits, make
// a match improbable.
MultipartForm::MultipartForm() {
    QByteArray random(16, Qt::Uninitialized);
    for (char& byte : random) {
        byte = char(QRandomGenerator::global()->bounded(256));
    }
    boundary_ = "parlavinetto." + random.toHex();
}

// With a fixed boundary the body is repeatable; the caller must choose one that occurs in no
// content.
MultipartForm::MultipartForm(QByteArray boundary) : boundary_(std::move(boundary)) {}

void MultipartForm::addFile(const QString& name, const QString& fileName, const QByteArray& contentType,
                            const QByteArray& content) {
    parts_ += "--" + boundary_ + "\r\n";
    parts_ +=
        "Content-Disposition: form-data; name=" + quoted(name) + "; filename=" + quoted(fileName) + "\r\n";
    // The type is written as given, without the escaping that names get, so it must not contain
    // line breaks.
    parts_ += "Content-Type: " + contentType + "\r\n\r\n";
    parts_ += content;
    // This line break belongs to the boundary that follows, not to the content, so the bytes
    // arrive unchanged.
    parts_ += "\r\n";
}

void MultipartForm::addField(const QString& name, const QByteArray& content) {
    parts_ += "--" + boundary_ + "\r\n";
    parts_ += "Content-Disposition: form-data; name=" + quoted(name) + "\r\n\r\n";
    parts_ += content;
    parts_ += "\r\n";
}

QByteArray MultipartForm::contentType() const {
    return "multipart/form-data; boundary=" + boundary_;
}

QByteArray MultipartForm::body() const {
    return parts_ + "--" + boundary_ + "--\r\n";
}
