/*
 * Checks how named events travel from postNotification to their observers: on which thread, with
 * which object, how often, and when delivery ends. observeNotificationScoped returns an
 * Observation that keeps the handler registered for as long as it lives, so each test holds it in
 * a variable. Posting runs the handlers before it returns, which lets the tests read their
 * counters right after a post. Event names are plain strings, so a post made directly through the
 * default NotificationCenter reaches the same observers.
 */
#include "Core/AppEvents.h"

#include <QUrl>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Keeps the handler's thread next to the object, so that it can be compared with the thread that
// posted.
struct Received {
    QVariant object;
    std::thread::id thread;
};

TEST(AppEvents, DeliversSynchronouslyOnThePostingThread) {
    std::vector<Received> received;
    auto observation = observeNotificationScoped(AppEvent::activeTranscribeProgressUpdate, [&](const QVariant& object) {
        received.push_back({object, std::this_thread::get_id()});
    });

    std::thread::id poster;
    std::size_t countWhenPostReturned = 0;
    std::thread worker([&] {
        poster = std::this_thread::get_id();
        postNotification(AppEvent::activeTranscribeProgressUpdate, QVariant::fromValue<qint32>(42));
        // Read on the worker directly after the post: a handler that was queued for later would
        // leave this at 0.
        countWhenPostReturned = received.size();
    });
    // The vector has no lock. Joining first ensures that the worker's writes are finished and
    // visible before the main thread reads them.
    worker.join();

    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(countWhenPostReturned, 1u) << "the handler must run before post returns";
    EXPECT_EQ(received[0].thread, poster);
    EXPECT_EQ(received[0].object.value<qint32>(), 42);
}

TEST(AppEvents, PassesTheObjectExactlyAsPosted) {
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/tmp/recordings/1700000000"));
    // The list has an invalid object as well as a false one, because observers must be able to
    // tell no object from the value false.
    const std::vector<std::pair<EventName, QVariant>> posts = {
        {AppEvent::recordingSaved, QVariant(folder)},
        {AppEvent::recordingSaved, QVariant()},
        {AppEvent::modeChangeShow, QVariant(true)},
        {AppEvent::modeChangeShow, QVariant(false)},
        {AppEvent::modeActiveUpdate, QVariant(true)},
    };
    for (const auto& [name, object] : posts) {
        std::vector<QVariant> received;
        // The observation ends with each round, so a name that appears twice in the list still has
        // one observer per post.
        auto observation = observeNotificationScoped(name, [&](const QVariant& value) { received.push_back(value); });
        postNotification(name, object);
        ASSERT_EQ(received.size(), 1u) << name.toStdString();
        EXPECT_EQ(received[0].isValid(), object.isValid());
        EXPECT_EQ(received[0], object) << name.toStdString();
    }
}

TEST(AppEvents, EveryObserverRunsAndDuplicatesRunTwice) {
    int first = 0;
    int second = 0;
    auto a = observeNotificationScoped(AppEvent::recordingStarted, [&](const QVariant&) { ++first; });
    auto b = observeNotificationScoped(AppEvent::recordingStarted, [&](const QVariant&) { ++second; });
    // This repeats the registration above it. The two are not merged, so one post raises the
    // second counter to 2, while the post of another event adds nothing.
    auto c = observeNotificationScoped(AppEvent::recordingStarted, [&](const QVariant&) { ++second; });
    postNotification(AppEvent::recordingStarted);
    postNotification(AppEvent::recordingComplete);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST(AppEvents, AnyPosterOfTheSameStringReachesTheObservers) {
    int count = 0;
    auto observation = observeNotificationScoped(AppEvent::whisperStateChange, [&](const QVariant&) { ++count; });
    // Posts the bare text instead of the constant, which works only while the constant has exactly
    // this value.
    NotificationCenter::defaultCenter().post(QStringLiteral("whisperStateChange"));
    EXPECT_EQ(count, 1);
}

// Fixes the text behind each constant, since a poster or observer that uses the bare string would
// silently lose contact if it changed.
TEST(AppEvents, NamesEqualTheirStrings) {
    const std::vector<std::pair<EventName, const char*>> names = {
        {AppEvent::settingsPresented, "settingsPresented"},
        {AppEvent::settingsUpdated, "settingsUpdated"},
        {AppEvent::recordingStarted, "recordingStarted"},
        {AppEvent::recordingComplete, "recordingComplete"},
        {AppEvent::recordingDeleted, "recordingDeleted"},
        {AppEvent::recordingSaved, "recordingSaved"},
        {AppEvent::cancelRecording, "cancelRecording"},
        {AppEvent::continueRecording, "continueRecording"},
        {AppEvent::realtimeTextUpdate, "realtimeTextUpdate"},
        {AppEvent::modeChangeShow, "modeChangeShow"},
        {AppEvent::modeStateUpdated, "modeStateUpdated"},
        {AppEvent::modeActiveUpdate, "modeActiveUpdate"},
        {AppEvent::whisperStateChange, "whisperStateChange"},
        {AppEvent::modelDownloadComplete, "modelDownloadComplete"},
        {AppEvent::menubarConfigurationChange, "menubarConfigurationChange"},
        {AppEvent::startTranscribeFromFile, "startTranscribeFromFile"},
        {AppEvent::activeTranscribeProgressUpdate, "activeTranscribeProgressUpdate"},
        {AppEvent::historyWindowClosed, "historyWindowClosed"},
        {AppEvent::navigateUp, "navigateUp"},
        {AppEvent::navigateDown, "navigateDown"},
        {AppEvent::actionSubmit, "actionSubmit"},
    };
    for (const auto& [name, text] : names) {
        EXPECT_EQ(name, QString::fromLatin1(text));
    }
}

// There is nothing to expect here; the test passes when both posts return normally.
TEST(AppEvents, PostingWithoutObserversIsHarmless) {
    postNotification(AppEvent::settingsUpdated);
    postNotification(AppEvent::recordingDeleted, QVariant(7));
}

TEST(AppEvents, CancelledObservationStopsDeliveryEvenDuringAPost) {
    int laterRuns = 0;
    // Declared before the first handler so that the handler can capture it, and filled in
    // afterwards. The handler that cancels is registered first, so the cancellation takes effect
    // when the post has begun but before the second handler's turn.
    Observation later;
    auto first = observeNotificationScoped(AppEvent::cancelRecording, [&](const QVariant&) { later.cancel(); });
    later = observeNotificationScoped(AppEvent::cancelRecording, [&](const QVariant&) { ++laterRuns; });
    postNotification(AppEvent::cancelRecording);
    EXPECT_EQ(laterRuns, 0);

    int runs = 0;
    {
        auto scoped = observeNotificationScoped(AppEvent::continueRecording, [&](const QVariant&) { ++runs; });
        postNotification(AppEvent::continueRecording);
    }
    // The observation ended with the block above, so this post reaches no handler and the count
    // stays at 1.
    postNotification(AppEvent::continueRecording);
    EXPECT_EQ(runs, 1);
}

TEST(AppEvents, HandlersMayPostAndObserveFromInsideAHandler) {
    int nested = 0;
    // The inner observation is stored outside the handler. As a local variable it would end with
    // the handler and leave nothing registered for navigateDown.
    std::vector<Observation> added;
    auto outer = observeNotificationScoped(AppEvent::navigateUp, [&](const QVariant&) {
        added.push_back(observeNotificationScoped(AppEvent::navigateDown, [&](const QVariant&) { ++nested; }));
        // Registering and posting both happen while navigateUp is still being delivered. A center
        // that held a plain lock during delivery would hang here.
        postNotification(AppEvent::navigateDown);
    });
    postNotification(AppEvent::navigateUp);
    EXPECT_EQ(nested, 1);
}

} // namespace
