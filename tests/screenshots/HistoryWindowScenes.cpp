// The history window: the list with the newest recording's text, each view of the detail
// (segments by speaker, the language model's answer, the metadata sidebar) and an empty history.

#include "App/AppDelegate.h"
#include "History/HistoryManager.h"
#include "ScreenshotScenes.h"
#include "Views/History/HistoryDetailView.h"
#include "Views/History/HistoryWindow.h"
#include "support/RecordingFolders.h"
#include "support/TestEnvironment.h"

namespace {

HistoryDesktop quietDesktop() {
    return {[](QWidget*, const QString&, const QString&) { return false; },
            [](QWidget*, const QString&, const QString&) {}, [](const QString&) { return true; }};
}

void someRecordings() {
    const auto segment = [](const char* text, float start, float end, qint64 speaker) {
        return RecordingSegment{QString::fromUtf8(text), start, end, 0.9f, speaker};
    };
    RecordingFolders::make({1733130000,
                            QStringLiteral("Remind me to send the quarterly report to Julia by Friday."),
                            {},
                            {},
                            {},
                            6.0});
    RecordingFolders::make({1733120000,
                            QStringLiteral("Let's move the stand-up to ten. Sounds good to me."),
                            {},
                            {},
                            {segment("Let's move the stand-up to ten.", 0, 2.5f, 0),
                             segment("Sounds good to me.", 2.5f, 4.0f, 1),
                             segment("Then we can review the release notes together.", 4.0f, 8.0f, 0)},
                            8.0});
    RecordingFolders::make({1733110000,
                            QStringLiteral("hey can you tell them the build is fixed now"),
                            {},
                            QStringLiteral("Hi all, the build is fixed now. Thanks for your patience!"),
                            {},
                            3.0});
    for (int i = 0; i < 6; ++i) {
        RecordingFolders::make({1733000000 + i * 3600,
                                QStringLiteral("Note %1: pick up the parcel at the post office "
                                               "before it closes at six.")
                                    .arg(i + 1),
                                {},
                                {},
                                {},
                                2.0});
    }
}

ScreenshotShot historyWindow(ScreenshotContext& context, int row, bool sidebar) {
    HistoryManager& history = context.rig().delegate->historyManager();
    someRecordings();
    auto window = std::make_unique<HistoryWindow>(history, quietDesktop());
    window->present();
    history.loadRecordings();
    TestEnvironment::waitUntil([&] { return window->detail()->recording().has_value(); });
    if (row > 0) {
        history.selectRecording(history.recordings()[size_t(row)]);
        TestEnvironment::waitUntil(
            [&] { return window->detail()->recording()->id == history.recordings()[size_t(row)].id; });
    }
    window->detail()->setSidebarShown(sidebar);
    if (sidebar) {
        window->resize(1200, 780);
    }
    return {std::move(window)};
}

const ScreenshotScenes::Registration list{
    "history-list", [](ScreenshotContext& context) { return historyWindow(context, 0, false); }};
const ScreenshotScenes::Registration segments{
    "history-segments", [](ScreenshotContext& context) { return historyWindow(context, 1, false); }};
const ScreenshotScenes::Registration answer{
    "history-ai", [](ScreenshotContext& context) { return historyWindow(context, 2, false); }};
const ScreenshotScenes::Registration details{
    "history-details", [](ScreenshotContext& context) { return historyWindow(context, 1, true); }};
const ScreenshotScenes::Registration empty{"history-empty", [](ScreenshotContext& context) {
                                               HistoryManager& history =
                                                   context.rig().delegate->historyManager();
                                               auto window =
                                                   std::make_unique<HistoryWindow>(history, quietDesktop());
                                               window->present();
                                               history.loadRecordings();
                                               return ScreenshotShot{std::move(window)};
                                           }};

} // namespace
