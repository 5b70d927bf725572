// The history window: the list with the newest recording's text, each view of the detail
// (segments by speaker, the language model's answer, the metadata sidebar), an empty history,
// one recording, a thousand (also with the longest texts, with and without the sidebar), a
// recording of over an hour, the longest texts at the opening size and at the minimum size, and a
// search that finds nothing.

#include "App/AppDelegate.h"
#include "History/HistoryManager.h"
#include "ScreenshotScenes.h"
#include "Views/History/HistoryDetailView.h"
#include "Views/History/HistoryListView.h"
#include "Views/History/HistoryWindow.h"
#include "support/RecordingFolders.h"
#include "support/TestEnvironment.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Builds the history window in each state that is to be pictured and registers every state as a
// named scene. A scene first makes its recording folders, if it has any, then opens a window on
// the delegate's HistoryManager, waits until the content has loaded, and only then sets the row,
// sidebar, size or search before handing the window over in a ScreenshotShot. The window gets a
// desktop whose callbacks do nothing beyond returning fixed answers, so taking a picture does not
// act on the real desktop.
HistoryDesktop quietDesktop() {
    return {[](QWidget*, const QString&, const QString&) { return false; },
            [](QWidget*, const QString&, const QString&) {}, [](const QString&) { return true; }};
}

// The times decide the rows, newest first: 1733130000 is row 0, the two speakers at 1733120000 row
// 1, the answer at 1733110000 row 2. historyWindow picks by these positions, so a recording added
// with a time in between shifts the scenes that use rows 1 and 2.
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
    // Speaker 0 returns after speaker 1, so the view by speaker has a change in both directions.
    // The segments join at 2.5 and 4.0, and the last ends at 8.0, the length given at the end.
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
    RecordingFolders::make({1733100000,
                            QStringLiteral("summarise the week"),
                            {},
                            QStringLiteral("# Weekly summary\n\nThis is **bold**, the rest is *plain*.\n\n"
                                           "- one\n- two"),
                            {},
                            2.0});
    // The latest of these is 1733000000 + 5 * 3600 = 1733018000, still older than the four above,
    // so they fill the list below them without moving their rows. Note 6 comes first.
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

// The longest texts a recording can hold: a 3,000-character answer, 60-character names, a long
// prompt and a language the catalogue does not know.
void longRecording() {
    const QString paragraph =
        QStringLiteral("The quarterly planning meeting covered the budget, the hiring plan for the "
                       "support team and the move of the release date by two weeks. ");
    QString answer = QStringLiteral("## Summary of a very long meeting with many participants\n\n");
    // Whole paragraphs are added, so the answer ends up at 3,000 characters or less than one
    // paragraph over.
    while (answer.size() < 3000) {
        answer += paragraph;
    }
    // The time is later than any in someRecordings, which puts this recording on top, where the
    // window shows it without a selection. The heading takes 58 characters with its line breaks,
    // so cutting 60 leaves a transcript of running text only.
    RecordingFolders::Spec spec(1733140000, answer.mid(60), {}, answer, {}, 4.0);
    spec.edit = [](RecordingMetadata& metadata) {
        // Milliseconds: 3,725 seconds, or 1 hour, 2 minutes and 5 seconds. Only the metadata says
        // so; the recording itself is made with a length of 4.0.
        metadata.duration = 3'725'000;
        metadata.processingTime = 61'000;
        metadata.modeName = QStringLiteral("Customer support answers in a friendly but firm tone, v2");
        metadata.modelName = QStringLiteral("Large speech model for noisy rooms with many speakers (C)");
        metadata.languageModelName = QStringLiteral("A language model with a remarkably long display name x");
        metadata.languageSelected = QStringLiteral("xx");
        metadata.appVersion = QStringLiteral("1.0.0-a-long-prerelease-tag");
        QString prompt;
        // The sentence has 66 characters with its space, so the prompt comes to 2,640.
        for (int i = 0; i < 40; ++i) {
            prompt += QStringLiteral("Rewrite the transcript as a short, polite answer to the customer. ");
        }
        metadata.prompt = prompt;
    };
    RecordingFolders::make(spec);
}

// Expects the recordings to have been made already, since it loads the history once. The caller
// owns the window. The results of the waits are not checked: with an empty history both run out,
// two seconds each, and the empty window is returned as it is.
std::unique_ptr<HistoryWindow> openWindow(ScreenshotContext& context) {
    HistoryManager& history = context.rig().delegate->historyManager();
    auto window = std::make_unique<HistoryWindow>(history, quietDesktop());
    window->present();
    history.loadRecordings();
    TestEnvironment::waitUntil([&] { return !history.recordings().empty(); },
                               std::chrono::milliseconds(2000));
    // The detail gets its recording separately from the list, so a filled list alone could still
    // give a picture with an empty detail.
    TestEnvironment::waitUntil([&] { return window->detail()->recording().has_value(); },
                               std::chrono::milliseconds(2000));
    return window;
}

// Here row is a position in the loaded history, with 0 the newest. It must be below the ten
// recordings that someRecordings makes.
ScreenshotShot historyWindow(ScreenshotContext& context, int row, bool sidebar) {
    HistoryManager& history = context.rig().delegate->historyManager();
    someRecordings();
    auto window = openWindow(context);
    // Row 0 needs no selection, because openWindow has already waited for the window to show a
    // recording by itself.
    if (row > 0) {
        history.selectRecording(history.recordings()[size_t(row)]);
        // The detail already holds the newest recording, so only comparing the ids tells that the
        // selected one has arrived.
        TestEnvironment::waitUntil(
            [&] { return window->detail()->recording()->id == history.recordings()[size_t(row)].id; });
    }
    window->detail()->setSidebarShown(sidebar);
    return {std::move(window)};
}

// The window with the longest texts and the sidebar, at its opening size or its smallest.
ScreenshotShot longTexts(ScreenshotContext& context, bool smallest) {
    someRecordings();
    longRecording();
    auto window = openWindow(context);
    window->detail()->setSidebarShown(true);
    if (smallest) {
        // The minimum is asked for after the sidebar is shown, because Qt layouts leave hidden
        // widgets out of their size.
        window->resize(window->minimumSizeHint());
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
// Makes no recordings, so it relies on the context starting with an empty history.
const ScreenshotScenes::Registration empty{
    "history-empty", [](ScreenshotContext& context) { return ScreenshotShot{openWindow(context)}; }};
const ScreenshotScenes::Registration one{
    "history-one", [](ScreenshotContext& context) {
        RecordingFolders::make({1733130000, QStringLiteral("The only recording so far."), {}, {}, {}, 2.0});
        return ScreenshotShot{openWindow(context)};
    }};
const ScreenshotScenes::Registration thousand{
    "history-thousand", [](ScreenshotContext& context) {
        RecordingFolders::makeMany(1000, 1733000000);
        auto window = openWindow(context);
        HistoryManager& history = context.rig().delegate->historyManager();
        // Scrolled to the end: everything loads, and the count line shows under the last row.
        QScrollBar* bar = window->list()->scrollArea()->verticalScrollBar();
        // Reaching the end makes the list pull further recordings. The wait below asks for both
        // sides, the manager having pulled everything and the list having built all 1,000 rows,
        // since the rows can lag behind the data.
        bar->setValue(bar->maximum());
        TestEnvironment::waitUntil(
            [&] { return history.allPulled() && window->list()->rows().size() == 1000; },
            std::chrono::milliseconds(20000));
        // The condition is never true, so this is a pause of 200 ms that lets the layout take in
        // the new rows.
        TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(200));
        // The maximum has grown with the rows added since the first scroll, so the old position is
        // no longer the end.
        bar->setValue(bar->maximum());
        return ScreenshotShot{std::move(window)};
    }};
const ScreenshotScenes::Registration hour{
    "history-hour", [](ScreenshotContext& context) {
        RecordingFolders::Spec spec(1733130000, QStringLiteral("A long interview."), {}, {}, {}, 3.0);
        // Gives the detail a length of 1:02:05 without an hour of audio having to be made.
        spec.edit = [](RecordingMetadata& metadata) { metadata.duration = 3'725'000; };
        RecordingFolders::make(spec);
        auto window = openWindow(context);
        window->detail()->setSidebarShown(true);
        return ScreenshotShot{std::move(window)};
    }};
const ScreenshotScenes::Registration longest{
    "history-long", [](ScreenshotContext& context) { return longTexts(context, false); }};
const ScreenshotScenes::Registration smallest{
    "history-minimum", [](ScreenshotContext& context) { return longTexts(context, true); }};
const ScreenshotScenes::Registration noMatch{"history-search-none", [](ScreenshotContext& context) {
                                                 someRecordings();
                                                 auto window = openWindow(context);
                                                 // Typed only after the list has loaded, so the empty
                                                 // result comes from the search and not from a
                                                 // history that is still loading.
                                                 window->list()->searchField()->setText(
                                                     QStringLiteral("no such words"));
                                                 return ScreenshotShot{std::move(window)};
                                             }};

// The longest content: 1,000 recordings, the newest with a transcript and an answer of 3,000
// characters, names of 60 and a long prompt.
void thousandRecordings() {
    // Together with the one recording made below this gives exactly 1,000.
    RecordingFolders::makeMany(999, 1733000000);
    // Also fills the third field, which the recordings made one by one above leave empty.
    RecordingFolders::Spec spec(1734000000, longText(3000), longText(3000), longText(3000), {}, 5.0);
    spec.edit = [](RecordingMetadata& metadata) {
        metadata.modeName = longName(QStringLiteral("Weekly planning"));
        metadata.modelName = longName(QStringLiteral("Custom voice model"));
        metadata.languageModelName = longName(QStringLiteral("Team language model"));
        metadata.recordingDevice = longName(QStringLiteral("USB Headset Microphone"));
        metadata.prompt = longText(1000);
    };
    RecordingFolders::make(spec);
}

// Loads the whole history at once instead of scrolling for it, so the list stays at the top with
// the newest, longest recording in the detail. The picture has to wait for both the callback and
// the detail, as either may come first; a thousand recordings get up to a minute.
ScreenshotShot thousandRecordingsWindow(ScreenshotContext& context, bool sidebar) {
    HistoryManager& history = context.rig().delegate->historyManager();
    thousandRecordings();
    auto window = std::make_unique<HistoryWindow>(history, quietDesktop());
    window->present();
    bool loaded = false;
    history.loadAllRecordings([&loaded] { loaded = true; });
    TestEnvironment::waitUntil([&] { return loaded && window->detail()->recording().has_value(); },
                               std::chrono::seconds(60));
    window->detail()->setSidebarShown(sidebar);
    return {std::move(window)};
}

const ScreenshotScenes::Registration thousandLong{"history-thousand-long", [](ScreenshotContext& context) {
                                                      return thousandRecordingsWindow(context, false);
                                                  }};
const ScreenshotScenes::Registration thousandLongDetails{
    "history-thousand-long-details",
    [](ScreenshotContext& context) { return thousandRecordingsWindow(context, true); }};

} // namespace
