#pragma once

// A multipart/form-data body (RFC 7578) built in memory: file parts with a file name and a
// content type, and plain fields with a name only.

#include <QByteArray>
#include <QList>
#include <QString>

class MultipartForm {
public:
    // A random boundary that cannot occur in the parts by chance.
    MultipartForm();
    explicit MultipartForm(QByteArray boundary);

    void addFile(const QString& name, const QString& fileName, const QByteArray& contentType,
                 const QByteArray& content);
    void addField(const QString& name, const QByteArray& content);

    const QByteArray& boundary() const { return boundary_; }
    // "multipart/form-data; boundary=..."
    QByteArray contentType() const;
    QByteArray body() const;

private:
    QByteArray boundary_;
    QByteArray parts_;
};
