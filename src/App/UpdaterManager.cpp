/*
 * Fetches a JSON feed on request and tells the user whether it names a newer version. create()
 * yields an object only for a usable feed address and client, so callers must expect null. The
 * menu item and both overloads lead to one checkForUpdates(), which sends a single request at a
 * time; its answer goes to handleFeed(), which ends in one alert unless the request was cancelled.
 */
#include "App/UpdaterManager.h"

#include "Core/Alerts.h"
#include "Foundation/Logging.h"

#include <QPointer>
#include <QVersionNumber>
#include <nlohmann/json.hpp>

std::unique_ptr<UpdaterManager> UpdaterManager::create(std::shared_ptr<HttpClient> httpClient,
                                                       const QString& currentVersion, QObject* parent) {
    const QString address = updateFeedURL.read().trimmed();
    // An empty address means the updater is off and is not logged, unlike a malformed one below.
    if (address.isEmpty() || !httpClient) {
        return nullptr;
    }
    const QUrl feed(address, QUrl::StrictMode);
    if (!feed.isValid() ||
        (feed.scheme() != QStringLiteral("https") && feed.scheme() != QStringLiteral("http"))) {
        logError(QStringLiteral("The update feed address is not an http(s) address; the updater is off"));
        return nullptr;
    }
    return std::unique_ptr<UpdaterManager>(
        new UpdaterManager(std::move(httpClient), feed, currentVersion, parent));
}

UpdaterManager::UpdaterManager(std::shared_ptr<HttpClient> httpClient, QUrl feed, QString currentVersion,
                               QObject* parent)
    : QObject(parent), httpClient_(std::move(httpClient)), feed_(std::move(feed)),
      currentVersion_(std::move(currentVersion)),
      checkForUpdatesMenuItem_(QStringLiteral("Check for Updates...")) {
    connect(&checkForUpdatesMenuItem_, &QAction::triggered, this, [this] { checkForUpdates(); });
}

void UpdaterManager::checkForUpdates(QObject* /*sender*/) {
    checkForUpdates();
}

void UpdaterManager::checkForUpdates() {
    // A request is still under way, so another click on the menu item is ignored.
    if (running_) {
        return;
    }
    HttpRequest request;
    request.url = feed_;
    request.timeout = std::chrono::milliseconds(30000);
    // The answer may come after this object is gone; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<UpdaterManager> self(this);
    running_ = httpClient_->send(request, [self](const HttpResponse& response) {
        if (self) {
            // Cleared before the answer is handled, so a new check is possible whichever way
            // handleFeed() returns.
            self->running_.reset();
            self->handleFeed(response);
        }
    });
}

void UpdaterManager::handleFeed(const HttpResponse& response) {
    if (response.cancelled) {
        return;
    }
    const QString title = QStringLiteral("Check for Updates");
    if (!response.isSuccess()) {
        logError(QStringLiteral("Update check failed: ") +
                 response.errorDescription.value_or(QStringLiteral("status %1").arg(response.status)));
        showErrorAlert(title, QStringLiteral("The update feed could not be reached."));
        return;
    }
    // With exceptions turned off, malformed JSON gives a discarded value, which fails is_object()
    // below. The checks run in this order because reading a missing key of a const object is not
    // allowed.
    const auto json = nlohmann::json::parse(response.body.toStdString(), nullptr, false);
    if (!json.is_object() || !json.contains("version") || !json["version"].is_string()) {
        logError(QStringLiteral("The update feed holds no version"));
        showErrorAlert(title, QStringLiteral("The update feed could not be read."));
        return;
    }
    const QString latest = QString::fromStdString(json["version"].get<std::string>());
    const QString address = json.contains("url") && json["url"].is_string()
                                ? QString::fromStdString(json["url"].get<std::string>())
                                : QString();
    // Compared number by number, so 1.10.0 is newer than 1.9.3, which a text comparison would
    // reverse. An equal or older feed version takes the other branch.
    if (QVersionNumber::fromString(latest) > QVersionNumber::fromString(currentVersion_)) {
        QString message =
            QStringLiteral("parlavinetto %1 is available; you have %2.").arg(latest, currentVersion_);
        if (!address.isEmpty()) {
            message += QStringLiteral("\n") + address;
        }
        showInfoAlert(QStringLiteral("A new version is available"), message);
    } else {
        showInfoAlert(QStringLiteral("You're up to date"),
                      QStringLiteral("parlavinetto %1 is the newest version.").arg(currentVersion_));
    }
}
