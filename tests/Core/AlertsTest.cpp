/*
 * Checks which requests the alert functions hand to the installed presenter, on which thread they
 * arrive, and how a chosen button becomes an answer. The fixture installs a recording presenter,
 * so no dialog opens and each request can be read back. Error and info alerts are awaited with
 * waitUntil, while the cancel confirmation has its answer by the time the call returns.
 */
#include "Core/Alerts.h"

#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

class AlertsTest : public testing::Test {
protected:
    void SetUp() override { setAlertPresenter(presenter); }
    // The presenter is set for the whole process and must not outlast the test that owns it.
    void TearDown() override { setAlertPresenter(nullptr); }

    std::shared_ptr<RecordingAlertPresenter> presenter = std::make_shared<RecordingAlertPresenter>();
};

TEST_F(AlertsTest, ErrorAlertFromABackgroundThreadShowsLaterOnTheMainThread) {
    // The main thread is blocked in join while the worker runs and handles no events before the
    // next check, so an alert recorded by then could only have been shown by the worker.
    std::thread([] { showErrorAlert(QStringLiteral("Could not load the model")); }).join();
    EXPECT_TRUE(presenter->shown().empty()) << "the alert must not be shown from the calling thread";

    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return presenter->shown().size() == 1; }));
    const auto shown = presenter->shown().front();
    EXPECT_EQ(shown.thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(shown.request.style, AlertStyle::critical);
    EXPECT_EQ(shown.request.messageText, QStringLiteral("Could not load the model"));
    EXPECT_EQ(shown.request.informativeText, QString());
    EXPECT_EQ(shown.request.buttons, QStringList{QStringLiteral("OK")});
}

TEST_F(AlertsTest, InfoAlertCarriesItsMessage) {
    showInfoAlert(QStringLiteral("Saved"), QStringLiteral("The folder was moved."));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return presenter->shown().size() == 1; }));
    const auto request = presenter->shown().front().request;
    EXPECT_EQ(request.style, AlertStyle::informational);
    EXPECT_EQ(request.informativeText, QStringLiteral("The folder was moved."));
    EXPECT_EQ(request.buttons, QStringList{QStringLiteral("OK")});
}

TEST_F(AlertsTest, CancelConfirmationIsTrueOnlyForDelete) {
    // The numbers are positions in the button list: 0 is Delete and 1 is Cancel. With -1 no button
    // was chosen, and that must keep the recording.
    const std::pair<int, bool> answers[] = {{0, true}, {1, false}, {-1, false}};
    for (const auto& [button, expected] : answers) {
        presenter->answerWith(button);
        // Starting empty tells a callback that never ran apart from one that answered false.
        std::optional<bool> answer;
        confirmCancelRecording([&](bool deleteRecording) { answer = deleteRecording; });
        EXPECT_EQ(answer, expected) << button;
    }
    const auto request = presenter->shown().front().request;
    EXPECT_EQ(request.style, AlertStyle::warning);
    EXPECT_EQ(request.messageText, QStringLiteral("Are you sure you want to cancel the recording?"));
    EXPECT_EQ(request.informativeText, QStringLiteral("Your recording will be deleted permanently."));
    EXPECT_EQ(request.buttons, (QStringList{QStringLiteral("Delete"), QStringLiteral("Cancel")}));
    EXPECT_TRUE(request.floating);
}

} // namespace
