/*
 * Builds the application's name, version and optional commit from compile-time values into one
 * shared map, and reads strings back from it by key.
 */
#include "App/BundleInfo.h"

#ifndef PARLAVINETTO_COMMIT_ID
#define PARLAVINETTO_COMMIT_ID ""
#endif

// The map is filled once, on the first call, and the same instance is returned afterwards.
const BundleInfo& BundleInfo::main() {
    static const BundleInfo info([] {
        QVariantMap values{
            {QStringLiteral("CFBundleName"), QStringLiteral("parlavinetto")},
            {QStringLiteral("CFBundleShortVersionString"), QStringLiteral(PARLAVINETTO_VERSION)},
            {QStringLiteral("CFBundleVersion"), QStringLiteral(PARLAVINETTO_VERSION)},
        };
        // Without a commit the key is left out, not stored empty.
        if (const QString commit = QStringLiteral(PARLAVINETTO_COMMIT_ID); !commit.isEmpty()) {
            values.insert(QStringLiteral("COMMIT_ID"), commit);
        }
        return values;
    }());
    return info;
}

std::optional<QString> BundleInfo::appNameIfPresent() const {
    const QVariant value = info_.value(QStringLiteral("CFBundleName"));
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

// A missing key and a value of another type both give an empty string.
QString BundleInfo::infoString(const QString& key) const {
    const QVariant value = info_.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}
