/*
 * Checks the rules behind the history window as plain functions, with metadata built in memory and
 * no widget shown. They cover which recordings a search keeps, how a row's preview is flattened to
 * one line, which views a recording offers, how segments join into paragraphs, which metadata rows
 * appear, and how the waveform's bars are counted, sized and mapped to time. Most tests run a
 * table of cases through one function. A distinction that returns throughout is that between an
 * absent answer and one that is present but empty.
 */
#include "Views/History/HistoryDetailRules.h"
#include "Views/History/HistoryListRules.h"
#include "Views/History/MetadataPanelRows.h"
#include "Views/History/RecordingRowRules.h"
#include "Views/History/WaveformBars.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The fourth field stays unset, as no rule tested here needs it. Without a speaker the segment
// belongs to nobody, which differs from speaker 0.
RecordingSegment segment(const char* text, float start, float end,
                         std::optional<qint64> speaker = std::nullopt) {
    return {QString::fromUtf8(text), start, end, std::nullopt, speaker};
}

// The paths lead nowhere, which is fine because the rules read only the metadata. Leaving
// llmResult out means that no answer was asked for; an empty string would mean an empty answer.
Recording recordingWith(const QString& result, const QString& rawResult,
                        const std::optional<QString>& llmResult = std::nullopt) {
    Recording recording(QStringLiteral("/nowhere"), QStringLiteral("/nowhere/meta.json"), QString());
    recording.metadata.result = result;
    recording.metadata.rawResult = rawResult;
    recording.metadata.llmResult = llmResult;
    return recording;
}

TEST(HistoryListRules, SearchLooksAtResultRawTextAndAnswerIgnoringCase) {
    std::vector<Recording> recordings{
        recordingWith("hello world", "hello world"),
        recordingWith("Meeting notes.", "meeting notes full stop"), recordingWith("no match", "nothing"),
        recordingWith("Ölkanne", ""),
        recordingWith("summarise", "summarise", QStringLiteral("# Weekly summary\n\nThis is **bold**."))};
    struct Case {
        QString search;
        std::vector<size_t> kept;
    };
    // The numbers are positions in the list above. A single space is a real search: it drops only
    // recording 3, whose texts hold no space. The answer of recording 4 is searched both as
    // written and as plain text, so "**bold**" finds it and so does "summary this is bold", which
    // runs across the heading, the blank line and the markup.
    const std::vector<Case> cases{{"", {0, 1, 2, 3, 4}}, {"Hello", {0}},  {"FULL STOP", {1}},
                                  {" ", {0, 1, 2, 4}},   {"ölk", {3}},    {"absent", {}},
                                  {"notes", {1}},        {"weekly", {4}}, {"summary this is bold", {4}},
                                  {"**bold**", {4}}};
    for (const Case& c : cases) {
        std::vector<size_t> kept;
        for (const Recording* recording : HistoryListRules::filteredRecordings(recordings, c.search)) {
            // The filter returns pointers into the vector it was given, so subtracting its start
            // yields the position. Pointers to copies would make this arithmetic meaningless.
            kept.push_back(size_t(recording - recordings.data()));
        }
        EXPECT_EQ(kept, c.kept) << c.search.toStdString();
    }
}

TEST(HistoryListRules, PagingCountLineAndMenu) {
    std::vector<Recording> recordings{recordingWith("a", ""), recordingWith("b", "")};
    // More is loaded only when the row in question is the last one and the flag is false. An empty
    // list has no last row, so the answer there is no.
    EXPECT_TRUE(HistoryListRules::shouldLoadMore(recordings[1].id, recordings, false));
    EXPECT_FALSE(HistoryListRules::shouldLoadMore(recordings[0].id, recordings, false));
    EXPECT_FALSE(HistoryListRules::shouldLoadMore(recordings[1].id, recordings, true));
    EXPECT_FALSE(HistoryListRules::shouldLoadMore(recordings[1].id, {}, false));

    EXPECT_EQ(HistoryListRules::countLine(true, 143), QStringLiteral("143 recordings"));
    // Fifty recordings get no count line even when the flag is true; 143 do. With the flag false
    // there is none for 143 either.
    EXPECT_EQ(HistoryListRules::countLine(true, 50), std::nullopt);
    EXPECT_EQ(HistoryListRules::countLine(false, 143), std::nullopt);

    struct MenuCase {
        qsizetype selected;
        bool processAgain;
        QString label;
    };
    // Zero and one selected behave alike: singular label, processing again allowed. From two on
    // the label is plural and processing again is off.
    for (const MenuCase& c : std::vector<MenuCase>{{0, true, "Delete Recording"},
                                                   {1, true, "Delete Recording"},
                                                   {2, false, "Delete Recordings"},
                                                   {7, false, "Delete Recordings"}}) {
        const auto menu = HistoryListRules::contextMenu(c.selected);
        EXPECT_EQ(menu.processAgainEnabled, c.processAgain) << c.selected;
        EXPECT_EQ(menu.deleteLabel, c.label) << c.selected;
    }
    EXPECT_TRUE(HistoryListRules::deleteQuestion(3).startsWith(QStringLiteral("Delete 3 recordings?")));
}

TEST(RecordingRowRules, PreviewAndHighlight) {
    struct Case {
        std::optional<QString> llmResult;
        QString result;
        QString preview;
    };
    // The second case holds an answer that is empty: it is shown as empty and does not fall back
    // to "text". Only an absent answer leads to the result, and only an empty result to "No
    // result".
    for (const Case& c : std::vector<Case>{{QStringLiteral("answer"), "text", "answer"},
                                           {QString(), "text", ""},
                                           {std::nullopt, "text", "text"},
                                           {std::nullopt, "", "No result"}}) {
        RecordingMetadata metadata;
        metadata.llmResult = c.llmResult;
        metadata.result = c.result;
        EXPECT_EQ(RecordingRowRules::previewText(metadata), c.preview);
    }
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    // Either condition is enough: the row is the current one (second argument) or its id is in the
    // selected set (third argument).
    EXPECT_TRUE(RecordingRowRules::isSelected(a, a, {}));
    EXPECT_TRUE(RecordingRowRules::isSelected(a, b, {b, a}));
    EXPECT_FALSE(RecordingRowRules::isSelected(a, b, {b}));
}

TEST(RecordingRowRules, ThePreviewIsOneLineOfPlainText) {
    struct Case {
        const char* name;
        std::optional<QString> llmResult;
        QString result;
        QString preview;
    };
    // Answers are read as Markdown and lose their markup, while transcripts keep characters such
    // as # and * and only have their whitespace joined. HTML in an answer is kept as text. Both
    // kinds of line break end as one space: "first\nsecond  \nthird" has a soft break and then a
    // hard one made by two trailing spaces, and gives "first second third".
    for (const Case& c : std::vector<Case>{
             {"a heading, a blank line and emphasis",
              QStringLiteral("# Weekly summary\n\nThis is **bold**, *this* is not."), "",
              "Weekly summary This is bold, this is not."},
             {"lists and a quote", QStringLiteral("- one\n- two\n\n> quoted\n\n1. first"), "",
              "one two quoted first"},
             {"links, code and strikethrough",
              QStringLiteral("See [the notes](https://example.com) and `make` ~~not~~ now"), "",
              "See the notes and make not now"},
             {"a table", QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |"), "", "a b 1 2"},
             {"a code block", QStringLiteral("```\nline one\nline two\n```"), "", "line one line two"},
             {"line breaks inside a paragraph", QStringLiteral("first\nsecond  \nthird"), "",
              "first second third"},
             {"markup is shown as text", QStringLiteral("<b>hi</b>"), "", "<b>hi</b>"},
             {"an empty answer stays empty", QString(), "text", ""},
             {"a transcript keeps its characters", std::nullopt, QStringLiteral("# not a *heading*"),
              "# not a *heading*"},
             {"a transcript on several lines", std::nullopt, QStringLiteral("one\n\n two\tthree "),
              "one two three"},
             {"a transcript of blanks", std::nullopt, QStringLiteral(" \n "), "No result"},
         }) {
        RecordingMetadata metadata;
        metadata.llmResult = c.llmResult;
        metadata.result = c.result;
        EXPECT_EQ(RecordingRowRules::previewText(metadata), c.preview) << c.name;
    }
}

TEST(HistoryDetailRules, ModesOfferedAndChosen) {
    struct Case {
        std::optional<QString> llmResult;
        bool segments;
        std::vector<DisplayMode> options;
        bool disabled;
        DisplayMode opens;
    };
    using enum DisplayMode;
    // An answer that is empty does not offer the ai view, so the second case opens in speakers.
    // The order of preference is ai, then speakers, then voice, and the switch is disabled when
    // voice is the only view.
    const std::vector<Case> cases{
        {QStringLiteral("answer"), true, {voice, speakers, ai}, false, ai},
        {QString(), true, {voice, speakers}, false, speakers},
        {std::nullopt, false, {voice}, true, voice},
        {QStringLiteral("answer"), false, {voice, ai}, false, ai},
    };
    for (const Case& c : cases) {
        RecordingMetadata metadata;
        metadata.llmResult = c.llmResult;
        if (c.segments) {
            // One segment is enough for the speakers view to be offered, even if it names no
            // speaker.
            metadata.segments = {segment("a", 0, 1)};
        }
        EXPECT_EQ(HistoryDetailRules::displayModeOptions(metadata), c.options);
        EXPECT_EQ(HistoryDetailRules::isDisplayModeSwitchDisabled(metadata), c.disabled);
        EXPECT_EQ(HistoryDetailRules::displayModeFor(metadata), c.opens);
    }
}

TEST(HistoryDetailRules, GroupsSegmentsIntoParagraphs) {
    struct Case {
        const char* name;
        std::vector<RecordingSegment> segments;
        std::vector<QString> texts;
        std::vector<std::pair<float, float>> times;
    };
    // A paragraph closes after a text that ends in a full stop once it has run long enough: the
    // stop at 9 s leaves it open, the one at 11 s closes it. A comma, or a space after the stop,
    // does not count as an ending, so "One," and "two. " run on to 13 s. A new speaker starts a
    // paragraph at once, even for the last segment: speakers 0, 1, 1, 0 give "a", "b c" and "d".
    // The first text of a paragraph keeps its leading space; those joined to it are trimmed.
    const std::vector<Case> cases{
        {"a long sentence closes its paragraph once",
         {segment("One.", 0, 3), segment("Two.", 3, 12)},
         {"One. Two."},
         {{0, 12}}},
        {"a single long segment", {segment("Alone.", 0, 12)}, {"Alone."}, {{0, 12}}},
        {"short sentences stay together",
         {segment("One.", 0, 4), segment("Two.", 4, 9), segment("Three", 9, 10)},
         {"One. Two. Three"},
         {{0, 10}}},
        {"a comma or a space after the stop keeps it open",
         {segment("One,", 0, 11), segment("two. ", 11, 12), segment("three.", 12, 13)},
         {"One, two. three."},
         {{0, 13}}},
        {"after a closed paragraph the next one opens",
         {segment("One.", 0, 11), segment(" Two", 11, 12)},
         {"One.", " Two"},
         {{0, 11}, {11, 12}}},
        {"later texts are trimmed of spaces, the first is kept",
         {segment(" first", 0, 1), segment("  second\t", 1, 2)},
         {" first second"},
         {{0, 2}}},
        {"a speaker change splits, the last segment included",
         {segment("a", 0, 1, 0), segment("b", 1, 2, 1), segment("c", 2, 3, 1), segment("d", 3, 4, 0)},
         {"a", "b c", "d"},
         {{0, 1}, {1, 3}, {3, 4}}},
    };
    for (const Case& c : cases) {
        const auto groups = HistoryDetailRules::groupedSegments(c.segments);
        std::vector<QString> texts;
        std::vector<std::pair<float, float>> times;
        for (const auto& group : groups) {
            texts.push_back(group.text);
            times.emplace_back(group.start, group.end);
        }
        EXPECT_EQ(texts, c.texts) << c.name;
        // Exact comparison of floats is fine here, since the times are small whole numbers taken
        // over from the segments.
        EXPECT_EQ(times, c.times) << c.name;
    }
}

TEST(HistoryDetailRules, TextOfEachViewAsCopied) {
    RecordingMetadata metadata;
    metadata.result = QStringLiteral("cleaned");
    // Speakers are stored from 0 and shown from 1, so speaker 0 becomes "Speaker 1". The two
    // segments of speaker 1 share one paragraph.
    metadata.segments = {segment("Hi", 0, 1, 0), segment("there", 1, 2, 1), segment("you", 2, 3, 1)};
    struct Case {
        DisplayMode mode;
        std::optional<QString> llmResult;
        QString text;
    };
    // The voice view copies the cleaned result, not the segments. The speakers view ends each
    // paragraph with a blank line, the last one included.
    for (const Case& c : std::vector<Case>{
             {DisplayMode::voice, std::nullopt, "cleaned"},
             {DisplayMode::ai, std::nullopt, ""},
             {DisplayMode::ai, QStringLiteral("answer"), "answer"},
             {DisplayMode::speakers, std::nullopt, "Speaker 1: Hi\n\nSpeaker 2: there you\n\n"},
         }) {
        metadata.llmResult = c.llmResult;
        EXPECT_EQ(HistoryDetailRules::textForDisplayMode(metadata, c.mode), c.text);
    }
    // Without speakers there is no name in front of the text. The stop at 11 s closes the first
    // paragraph, which gives two.
    metadata.segments = {segment("One.", 0, 11), segment("Two", 11, 12)};
    EXPECT_EQ(HistoryDetailRules::textForDisplayMode(metadata, DisplayMode::speakers), "One.\n\nTwo\n\n");
    metadata.segments.clear();
    EXPECT_EQ(HistoryDetailRules::textForDisplayMode(metadata, DisplayMode::speakers), "");
}

TEST(MetadataPanelRows, RowsFollowWhatTheMetadataHolds) {
    RecordingMetadata metadata;
    metadata.modelName = QStringLiteral("Standard");
    metadata.languageSelected = QStringLiteral("en");
    metadata.translationEnabled = true;
    struct Case {
        std::optional<QString> mode;
        std::optional<QString> languageModel;
        QStringList labels;
    };
    // These rows appear whatever the metadata holds. Only the Mode and Language Model rows in
    // front of them come and go.
    const QStringList tail{"Language",
                           "English Translation Enabled",
                           "Realtime Enabled",
                           "Separate Speakers Enabled",
                           "System Audio Enabled",
                           "App Context Enabled",
                           "App version"};
    // The two optional names are treated differently when empty: an empty mode name gives no Mode
    // row, just like an absent one, but an empty language model name still gives its row.
    for (const Case& c : std::vector<Case>{
             {QStringLiteral("Email"), QStringLiteral("Llama"),
              QStringList{"Mode", "Voice Model", "Language Model"} + tail},
             {QString(), std::nullopt, QStringList{"Voice Model"} + tail},
             {std::nullopt, QString(), QStringList{"Voice Model", "Language Model"} + tail},
         }) {
        metadata.modeName = c.mode;
        metadata.languageModelName = c.languageModel;
        const auto rows = MetadataPanelRows::configurationRows(metadata);
        QStringList labels;
        for (const auto& row : rows) {
            labels << row.label;
        }
        EXPECT_EQ(labels, c.labels);
        // Only a Mode row stands without a divider above it.
        EXPECT_EQ(rows.front().dividerBefore, rows.front().label != QStringLiteral("Mode"));
    }
    // The metadata is still that of the last case above: no mode and an empty language model name.
    // That is why the Language Model value checked below is an empty string.
    const auto rows = MetadataPanelRows::configurationRows(metadata);
    const auto value = [&](const char* label) {
        for (const auto& row : rows) {
            if (row.label == QString::fromUtf8(label)) {
                return row.value;
            }
        }
        // A text that no row shows, so that a missing row cannot be mistaken for a row with an
        // empty value.
        return QStringLiteral("(none)");
    };
    EXPECT_EQ(value("Language"), QStringLiteral("English"));
    EXPECT_EQ(value("English Translation Enabled"), QStringLiteral("Yes"));
    // The realtime setting was never touched, and an unset one must read "No".
    EXPECT_EQ(value("Realtime Enabled"), QStringLiteral("No"));
    EXPECT_EQ(value("Language Model"), QString());
}

TEST(MetadataPanelRows, TheLanguageRowNamesOnlyLanguagesTheCatalogueKnows) {
    struct Case {
        const char* id;
        const char* shown;
    };
    // An id the catalogue lacks is shown as it stands. The lookup respects case, so "EN" stays
    // "EN" while "en" becomes "English". An empty or blank id reads "Unknown".
    for (const Case& c : {Case{"en", "English"}, Case{"de", "German"}, Case{"auto", "Automatic"},
                          Case{"de-CH", "German (Swiss)"}, Case{"nl-BE", "Flemish"}, Case{"xx", "xx"},
                          Case{"EN", "EN"}, Case{"", "Unknown"}, Case{" ", "Unknown"}}) {
        RecordingMetadata metadata;
        metadata.languageSelected = QString::fromUtf8(c.id);
        QString shown = QStringLiteral("(no row)");
        for (const auto& row : MetadataPanelRows::configurationRows(metadata)) {
            if (row.label == QStringLiteral("Language")) {
                shown = row.value;
            }
        }
        EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.id;
    }
}

TEST(WaveformBars, BarCountsFollowTheWidth) {
    // Up to a width of 650 a bar takes 5 units, beyond it 4, always rounded down: 650 / 5 = 130,
    // but 651 / 4 = 162.75 gives 162. Widths below one bar, zero and negative ones give no bars.
    for (const auto& [width, bars] : std::vector<std::pair<double, int>>{
             {550, 110}, {650, 130}, {651, 162}, {800, 200}, {4.9, 0}, {5, 1}, {0, 0}, {-10, 0}}) {
        EXPECT_EQ(WaveformBars::segmentCount(width), bars) << width;
    }
}

TEST(WaveformBars, StoredHeightsScaleToTheLoudestSlice) {
    struct Case {
        std::vector<float> peaks;
        std::vector<int> heights;
    };
    // The heights follow 2 + 48 * peak / largest peak: 0.5 against 1.0 gives 2 + 24 = 26, and
    // silence beside sound keeps a height of 2. The largest is taken with its sign, so two peaks
    // of -1.0 both give 50, and -0.5 against 0.5 gives 2 - 48 = -46. When all peaks are zero there
    // is nothing to divide by and the heights are 0.
    for (const Case& c : std::vector<Case>{{{1.0f, 0.5f, 0.0f}, {50, 26, 2}},
                                           {{0.0f, 0.0f}, {0, 0}},
                                           {{-1.0f, -1.0f}, {50, 50}},
                                           {{0.5f, -0.5f}, {50, -46}},
                                           {{}, {}}}) {
        EXPECT_EQ(WaveformBars::storedHeights(c.peaks), c.heights);
    }
}

TEST(WaveformBars, PlaybackEmphasisAndSeekPositions) {
    // 11 s over 110 bars: 0.1 s a bar; at 2.35 s bar 23 plays.
    const double perBar = WaveformBars::secondsPerBar(11000, 110);
    EXPECT_DOUBLE_EQ(perBar, 0.1);
    const qint64 playing = WaveformBars::playbackBarIndex(2.35, perBar);
    EXPECT_EQ(playing, 23);
    struct Case {
        size_t bar;
        int stored;
        std::optional<size_t> hovered;
        int height;
        double opacity;
        WaveformBars::BarColor color;
    };
    using enum WaveformBars::BarColor;
    // The look depends on the distance to bar 23, which is playing. A stored height of 10 shows as
    // 50 there, as 25 one bar away, 20 at two, 15 at three and 10 from four on, on either side; 50
    // is the ceiling, as bar 24 shows. A hovered bar gets full height and opacity wherever it is,
    // and its colour wins even on the playing bar.
    for (const Case& c : std::vector<Case>{{23, 10, std::nullopt, 50, 1.0, scheme},
                                           {22, 10, std::nullopt, 25, 0.75, scheme},
                                           {24, 40, std::nullopt, 50, 0.75, scheme},
                                           {21, 10, std::nullopt, 20, 0.5, scheme},
                                           {26, 10, std::nullopt, 15, 0.25, scheme},
                                           {27, 10, std::nullopt, 10, 0.25, scheme},
                                           {0, 10, std::nullopt, 10, 0.25, scheme},
                                           {23, 10, size_t(23), 50, 1.0, hovered},
                                           {60, 3, size_t(60), 50, 1.0, hovered}}) {
        const auto look = WaveformBars::barLook(c.bar, c.stored, playing, c.hovered);
        EXPECT_EQ(look.height, c.height) << c.bar;
        EXPECT_DOUBLE_EQ(look.opacity, c.opacity) << c.bar;
        EXPECT_EQ(look.color, c.color) << c.bar;
    }
    struct SeekCase {
        qint64 duration;
        size_t bar;
        double seconds;
    };
    // Durations are in milliseconds and count in whole seconds. 1900 ms is therefore 1 s over 110
    // bars, and bar 55 starts at 0.5 s; 999 ms is 0 s, so every bar seeks to the start.
    for (const SeekCase& c :
         std::vector<SeekCase>{{11000, 40, 4.0}, {11000, 0, 0.0}, {999, 50, 0.0}, {1900, 55, 0.5}}) {
        EXPECT_NEAR(WaveformBars::seekTime(c.bar, WaveformBars::secondsPerBar(c.duration, 110)), c.seconds,
                    1e-9)
            << c.duration << " " << c.bar;
    }
    // 1.9 s counts as one whole second: at 1 s the playing bar lies past the last one.
    EXPECT_EQ(WaveformBars::playbackBarIndex(1.0, WaveformBars::secondsPerBar(1900, 110)), 110);
    // Less than a second gives 0 seconds a bar, and the index must then be 0 instead of the result
    // of a division by zero. Zero bars are caught in the same way below.
    EXPECT_EQ(WaveformBars::playbackBarIndex(5.0, WaveformBars::secondsPerBar(999, 110)), 0);
    EXPECT_EQ(WaveformBars::secondsPerBar(5000, 0), 0);
}

} // namespace
