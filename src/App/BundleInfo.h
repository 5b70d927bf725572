#pragma once

// Typed access to the application's bundle information: its name, versions and the keys the
// build adds. The running application's values come from the build (`BundleInfo::main()`).

#include <QString>
#include <QVariantMap>
#include <optional>

class BundleInfo {
public:
    explicit BundleInfo(QVariantMap info) : info_(std::move(info)) {}

    static const BundleInfo& main();

    // The text of the key; the empty text when it is missing or not text.
    QString appName() const { return infoString(QStringLiteral("CFBundleName")); }
    std::optional<QString> appNameIfPresent() const;
    QString releaseVersionNumber() const { return infoString(QStringLiteral("CFBundleShortVersionString")); }
    QString buildVersionNumber() const { return infoString(QStringLiteral("CFBundleVersion")); }
    QString commitID() const { return infoString(QStringLiteral("COMMIT_ID")); }
    QString segmentWriteKey() const { return infoString(QStringLiteral("SegmentWriteKey")); }

    QString infoString(const QString& key) const;

private:
    QVariantMap info_;
};
