#pragma once

// The application updater: with an update feed address set (the user-defaults text
// `updateFeedURL`; there is no built-in one), "Check for Updates..." asks the feed for the
// newest version and tells the user whether one is available and where to get it. Nothing is
// downloaded or installed. The feed is a JSON object {"version": "1.2.0", "url": "https://..."}.
// Main thread only.

#include "Platform/HttpClient.h"
#include "Platform/UserDefaults.h"

#include <QAction>
#include <QObject>
#include <QString>
#include <memory>

class UpdaterManager : public QObject {
    Q_OBJECT
public:
    inline static const DefaultsKey<QString> updateFeedURL{"updateFeedURL", QString()};

    // None when no feed address is set: the application then has no updater.
    static std::unique_ptr<UpdaterManager> create(std::shared_ptr<HttpClient> httpClient,
                                                  const QString& currentVersion, QObject* parent = nullptr);

    // The ready-made menu item; choosing it checks at once.
    QAction* checkForUpdatesMenuItem() { return &checkForUpdatesMenuItem_; }
    void checkForUpdates();
    void checkForUpdates(QObject* sender);

private:
    UpdaterManager(std::shared_ptr<HttpClient> httpClient, QUrl feed, QString currentVersion,
                   QObject* parent);
    void handleFeed(const HttpResponse& response);

    std::shared_ptr<HttpClient> httpClient_;
    QUrl feed_;
    QString currentVersion_;
    QAction checkForUpdatesMenuItem_;
    std::shared_ptr<HttpTask> running_;
};
