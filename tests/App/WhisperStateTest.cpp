// The dictation state: construction, state changes from any thread, the shown progress and the
// settings it declares.

#include "App/WhisperState.h"

#include "Core/AppEvents.h"
#include "support/DictationRig.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Returns the states announced while the action runs. The connection is made after the rig is
// built, so the start-up change to ready is not in the list. Changes are announced from the main
// queue, so settle() has to run before the list is returned.
std::vector<RecordingState> observedStates(const std::function<void(DictationRig&)>& action) {
    DictationRig rig;
    std::vector<RecordingState> states;
    QObject::connect(rig.whisperState.get(), &WhisperState::currentStateChanged,
                     [&](RecordingState state) { states.push_back(state); });
    action(rig);
    rig.settle();
    return states;
}

} // namespace

TEST(WhisperStateTest, StartsInitializingAndBecomesReadyWithOneEvent) {
    int events = 0;
    // Observing starts before the rig exists; otherwise the event posted during its start-up would
    // be missed.
    Observation observation =
        observeNotificationScoped(AppEvent::whisperStateChange, [&](const QVariant&) { ++events; });
    DictationRig rig; // settles the main queue
    EXPECT_EQ(rig.whisperState->currentState(), RecordingState::ready);
    EXPECT_EQ(events, 1);

    // A second state built from the rig's own parts. Nothing has run the main queue since its
    // constructor, so the step to ready is still pending here.
    WhisperState fresh([] {}, *rig.recorder, *rig.modeManager, *rig.modelManager, *rig.settingsManager,
                       *rig.axManager);
    EXPECT_EQ(fresh.currentState(), RecordingState::initializing);
    rig.settle();
    EXPECT_EQ(fresh.currentState(), RecordingState::ready);
}

TEST(WhisperStateTest, ChangesFromABackgroundThreadArriveOnTheMainThreadInOrder) {
    std::vector<QThread*> threads;
    const auto states = observedStates([&](DictationRig& rig) {
        // A connection without a context object is direct: the lambda runs in whichever thread
        // emits the signal, and that is the thread to be checked.
        QObject::connect(rig.whisperState.get(), &WhisperState::currentStateChanged,
                         [&](RecordingState) { threads.push_back(QThread::currentThread()); });
        std::thread worker([&] {
            rig.whisperState->updateState(RecordingState::recording);
            rig.whisperState->updateState(RecordingState::processing);
        });
        // Once the worker is joined both updates have been handed over, so the settle() in
        // observedStates delivers the two of them.
        worker.join();
    });
    EXPECT_EQ(states, (std::vector<RecordingState>{RecordingState::recording, RecordingState::processing}));
    for (QThread* thread : threads) {
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
    }
}

TEST(WhisperStateTest, ResultTextIsPublishedLater) {
    DictationRig rig;
    rig.whisperState->setResultText(QStringLiteral("hello"));
    EXPECT_EQ(rig.whisperState->resultText(), QString());
    rig.settle();
    EXPECT_EQ(rig.whisperState->resultText(), QStringLiteral("hello"));
}

TEST(WhisperStateTest, ProgressTargetFromTheEventObject) {
    struct Case {
        QVariant object;
        int target;
    };
    // One rig serves all cases, so the order matters: the string comes after -5 and must give 0,
    // which shows that an unusable object resets the target instead of keeping the last one. 150
    // is capped at 100, while a negative number is stored as it is.
    const std::vector<Case> cases = {
        {QVariant::fromValue(qint32(42)), 42},
        {QVariant::fromValue(qint32(150)), 100},
        {QVariant::fromValue(qint32(-5)), -5},
        {QVariant(QStringLiteral("50")), 0},
        {QVariant(), 0},
        {QVariant::fromValue(qint64(100)), 100},
    };
    DictationRig rig;
    for (const Case& c : cases) {
        postNotification(AppEvent::activeTranscribeProgressUpdate, c.object);
        EXPECT_EQ(rig.whisperState->targetTranscribeProgress(), c.target)
            << c.object.toString().toStdString();
    }
}

TEST(WhisperStateTest, ShownProgressClimbsBySteps) {
    DictationRig rig;
    std::vector<int> shown;
    QObject::connect(rig.whisperState.get(), &WhisperState::activeTranscribeProgressChanged,
                     [&](int value) { shown.push_back(value); });
    postNotification(AppEvent::activeTranscribeProgressUpdate, QVariant::fromValue(qint32(100)));
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return rig.whisperState->activeTranscribeProgress() == 100; }, std::chrono::seconds(20)));
    // The condition is never true, so this just runs the event loop for 300 ms and lets any
    // surplus change after 100 show up in the count.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    ASSERT_GE(shown.size(), 8u);
    // The values fit steps of a twentieth of the remaining distance, rounded down but at least 1:
    // from 0, 100/20 = 5; from 5, 95/20 gives 4; from 21, 79/20 gives 3. Carried on to 100, that
    // makes 60 changes, the last 38 of them by 1.
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 8),
              (std::vector<int>{5, 9, 13, 17, 21, 24, 27, 30}));
    EXPECT_EQ(shown.size(), 60u);
    EXPECT_EQ(shown.back(), 100);
    for (size_t i = 1; i < shown.size(); ++i) {
        EXPECT_GT(shown[i], shown[i - 1]);
        EXPECT_LE(shown[i] - shown[i - 1], 5);
    }
}

TEST(WhisperStateTest, NegativeTargetLeavesTheShownValue) {
    DictationRig rig;
    postNotification(AppEvent::activeTranscribeProgressUpdate, QVariant::fromValue(qint32(-20)));
    // Leaves time for steps to happen, so that a shown value of 0 means none was taken.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(350));
    EXPECT_EQ(rig.whisperState->activeTranscribeProgress(), 0);
}

TEST(WhisperStateTest, MissingSettingsReadAsTheirDefaults) {
    EXPECT_FALSE(WhisperStateSettings::enableTurboProcessing.read());
    EXPECT_DOUBLE_EQ(WhisperStateSettings::voiceModelActiveDelay.read(), 60.0);
}
