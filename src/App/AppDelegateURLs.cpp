// The actions of the application's own URL scheme, and audio files handed to the application.

#include "App/AppDelegate.h"
#include "Core/Logging.h"
#include "Modes/ModeManager.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <algorithm>
#include <sys/stat.h>

void AppDelegate::openURLs(const QStringList& urls) {
    static const QString prefix = QStringLiteral("parlavinetto://");
    for (const QString& url : urls) {
        const QString action = QString(url).remove(prefix);
        Logging::info({QStringLiteral("Deeplink url: ") + url});
        Logging::info({QStringLiteral("Deeplink action: ") + action});
        if (action == QStringLiteral("record")) {
            MainQueue::async(this, [this] {
                Logging::debug({"Deeplink: Toggling record"});
                toggleRecording();
            });
        }
        if (action.startsWith(QStringLiteral("mode"))) {
            const QString key = QString(action).remove(QStringLiteral("mode?key="));
            Logging::info({QStringLiteral("Deeplink: Switching to ") + key + QStringLiteral(" mode")});
            // Only an existing mode's key: the manager never reads outside its modes folder.
            const auto mode = modeManager_->loadMode(key);
            if (!mode) {
                Logging::error(
                    {QStringLiteral("Couldn't find mode (") + key + QStringLiteral(") on deeplink switch")});
                return;
            }
            selectMode(*mode);
        }
        if (action == QStringLiteral("settings")) {
            Logging::info({"Deeplink: Opening settings"});
            openSettingsWindow();
        }
        if (action.startsWith(QStringLiteral("file://"))) {
            const QUrl fileURL(action, QUrl::StrictMode);
            const QString path = fileURL.isLocalFile() ? fileURL.toLocalFile() : QString();
            if (path.isEmpty() || !mayOpenAsAudioFile(path)) {
                Logging::error({QStringLiteral("Not a readable audio file, not transcribed: ") + url});
                continue;
            }
            transcribeFromFile(path);
        }
    }
}

bool AppDelegate::mayOpenAsAudioFile(const QString& path) const {
    const QString resolved = QFileInfo(path).canonicalFilePath();
    struct stat status {};
    if (resolved.isEmpty() || ::stat(QFile::encodeName(resolved).constData(), &status) != 0 ||
        !S_ISREG(status.st_mode)) {
        return false;
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(resolved, QMimeDatabase::MatchContent);
    QStringList names = type.allAncestors();
    names.prepend(type.name());
    return std::any_of(names.cbegin(), names.cend(),
                       [](const QString& name) { return name.startsWith(QStringLiteral("audio/")); });
}
