/*
 * Looks up response headers without regard to case, where the first of several same-named headers
 * wins, and words the error for a body over its limit.
 */
#include "Platform/HttpClient.h"

#include <QLocale>

QByteArray HttpResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

QString bodyTooLargeDescription(qint64 maximumBodyBytes) {
    return QStringLiteral("The service's answer is larger than %1, the most this request reads.")
        .arg(QLocale::c().formattedDataSize(maximumBodyBytes, 0, QLocale::DataSizeTraditionalFormat));
}
