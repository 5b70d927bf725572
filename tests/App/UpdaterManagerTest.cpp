/*
 * Checks when an updater exists and what its menu item tells the user. UpdaterManager::create
 * returns nothing unless the stored feed address is usable, and triggering the menu item sends one
 * request whose answer ends in an alert. A recording HTTP client supplies the answers and a
 * recording presenter collects the alerts.
 */
#include "App/UpdaterManager.h"

#include "Core/Alerts.h"
#include "support/RecordingAlertPresenter.h"
#include "support/RecordingHttpClient.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdaterManager, AbsentWithoutAnHttpFeedAddress) {
    auto http = std::make_shared<RecordingHttpClient>();
    // An empty address, blanks, a scheme other than HTTP and plain words are all turned down.
    for (const QString& address : {QString(), QStringLiteral("  "), QStringLiteral("file:///etc/passwd"),
                                   QStringLiteral("not an address")}) {
        UpdaterManager::updateFeedURL.write(address);
        EXPECT_EQ(UpdaterManager::create(http, QStringLiteral("1.0.0")), nullptr) << address.toStdString();
    }
}

TEST(UpdaterManager, TheMenuItemAsksTheFeedAndTellsTheAnswer) {
    auto alerts = std::make_shared<RecordingAlertPresenter>();
    setAlertPresenter(alerts);
    auto http = std::make_shared<RecordingHttpClient>();
    UpdaterManager::updateFeedURL.write(QStringLiteral("https://updates.example.org/feed.json"));
    auto updater = UpdaterManager::create(http, QStringLiteral("1.2.0"));
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(updater->checkForUpdatesMenuItem()->text(), QStringLiteral("Check for Updates..."));

    struct Case {
        int status;
        QByteArray body;
        QString title;
    };
    // Versions are compared number by number: 1.10.0 is newer than 1.2.0 because 10 is greater
    // than 2, although it sorts earlier as text. An unreadable body and a server error both lead
    // to the same general title.
    const Case cases[] = {
        {200, R"({"version":"1.10.0","url":"https://example.org/get"})",
         QStringLiteral("A new version is available")},
        {200, R"({"version":"1.2.0"})", QStringLiteral("You're up to date")},
        {200, "not json", QStringLiteral("Check for Updates")},
        {500, "", QStringLiteral("Check for Updates")},
    };
    std::size_t shown = 0;
    for (const Case& c : cases) {
        HttpResponse response;
        response.status = c.status;
        response.body = c.body;
        // Queued before the trigger, so the answer is ready when the request goes out.
        http->queueResponse(response);
        updater->checkForUpdatesMenuItem()->trigger();
        // Alerts pile up over the cases, so each one waits for exactly one more than before.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return alerts->shown().size() == shown + 1; }))
            << c.body.constData();
        EXPECT_EQ(alerts->shown().back().request.messageText, c.title) << c.body.constData();
        ++shown;
    }
    EXPECT_TRUE(
        alerts->shown().front().request.informativeText.contains(QStringLiteral("https://example.org/get")));
    ASSERT_EQ(http->requests().size(), 4U);
    EXPECT_EQ(http->requests().front().url, QUrl(QStringLiteral("https://updates.example.org/feed.json")));
    // The presenter is set for the whole process and must not stay behind for other tests.
    setAlertPresenter(nullptr);
}

} // namespace
