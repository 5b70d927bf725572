/*
 * Builds the addresses and folders from the settings and the executable's place; each call reads
 * its setting anew, and both base addresses get their closing slash before anything is appended.
 */
#include "Models/ModelSources.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString withTrailingSlash(QString address) {
    if (!address.endsWith(u'/')) {
        address.append(u'/');
    }
    return address;
}
} // namespace

namespace ModelSources {

QString fileServerBase() {
    return withTrailingSlash(ModelSourceKeys::modelFileServerAddress.read());
}

QString hubFileAddress(const QString& repository, const QString& fileName) {
    return withTrailingSlash(ModelSourceKeys::modelHubAddress.read()) + repository +
           QStringLiteral("/resolve/main/") + fileName + QStringLiteral("?download=true");
}

QString coreMLModelsRelativePath() {
    return QStringLiteral("models/") + coreMLModelRepository;
}

// cleanPath resolves the ".." in the text, so "/opt/app/bin" gives "/opt/app/share/parlavinetto".
QString installedModelsFolder() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/parlavinetto"));
}

} // namespace ModelSources
