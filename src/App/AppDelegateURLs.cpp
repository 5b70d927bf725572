// The actions of the application's own URL scheme, and audio files handed to the application.

#include "App/AppDelegate.h"
#include "Audio/AudioFileConversion.h"
#include "Core/Alerts.h"
#include "Foundation/Logging.h"
#include "Modes/ModeManager.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <optional>

namespace {

constexpr QLatin1String schemePrefix("parlavinetto://");

// A link of the application's own scheme: its action, which is what follows the scheme up to
// the query, exactly as written, and its query. None for any other text, so the scheme is only
// ever recognised at the start of a link.
struct SchemeLink {
    QString action;
    QUrlQuery query;
};

std::optional<SchemeLink> schemeLinkOf(const QString& text) {
    if (!text.startsWith(schemePrefix)) {
        return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    static const QRegularExpression queryOrFragment(QStringLiteral("[?#]"));
    const QString rest = text.mid(schemePrefix.size());
    const qsizetype end = rest.indexOf(queryOrFragment);
    return SchemeLink{end < 0 ? rest : rest.left(end), QUrlQuery(url)};
}

} // namespace

void AppDelegate::openURLs(const QStringList& urls) {
    for (const QString& url : urls) {
        const std::optional<SchemeLink> link = schemeLinkOf(url);
        const QString action = url.startsWith(schemePrefix) ? url.mid(schemePrefix.size()) : url;
        Logging::info({QStringLiteral("Deeplink url: ") + url});
        Logging::info({QStringLiteral("Deeplink action: ") + action});
        if (link && link->action == QStringLiteral("record")) {
            MainQueue::async(this, [this] {
                Logging::debug({"Deeplink: Toggling record"});
                toggleRecording();
            });
        }
        if (link && link->action == QStringLiteral("mode")) {
            const QString key = link->query.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
            Logging::info({QStringLiteral("Deeplink: Switching to ") + key + QStringLiteral(" mode")});
            // Only an existing mode's key: the manager never reads outside its modes folder.
            const auto mode = modeManager_->loadMode(key);
            if (!mode) {
                Logging::error(
                    {QStringLiteral("Couldn't find mode (") + key + QStringLiteral(") on deeplink switch")});
                continue;
            }
            selectMode(*mode);
        }
        if (link && link->action == QStringLiteral("settings")) {
            Logging::info({"Deeplink: Opening settings"});
            openSettingsWindow();
        }
        if (url.startsWith(QStringLiteral("file://"))) {
            const QUrl fileURL(url, QUrl::StrictMode);
            // A host other than this machine's names a file of another computer.
            const bool onThisComputer =
                fileURL.isLocalFile() &&
                (fileURL.host().isEmpty() || fileURL.host() == QStringLiteral("localhost"));
            const QString path = onThisComputer ? fileURL.toLocalFile() : QString();
            if (path.isEmpty()) {
                refuseAudioFile(url, QStringLiteral("It is not a file on this computer."));
                continue;
            }
            transcribeFromFile(path);
        }
    }
}

void AppDelegate::refuseAudioFile(const QString& file, const QString& reason) {
    logError(QStringLiteral("Not a readable audio file, not transcribed: ") + file + QStringLiteral(": ") +
             reason);
    showErrorAlert(QStringLiteral("Could not transcribe file"), refusedAudioFileText(file, reason));
}
