// Two costs of the recording window, with the real managers of a launched application (platform
// doubles) on an empty home:
// - the level wave's paint of one frame while processing (the phase moving, the progress
//   brightening bars), as a share of one core at 75 frames a second (target: under 5 %); the
//   baseline is the paint of an empty widget of the same size into the same image;
// - 10 KB of Markdown (headings, lists, a table, code, links) converted and laid out in the text
//   view at the window's width (target: under 10 ms), a slightly different text each run; the
//   baseline is the same text laid out as plain text in the same view. A second row has the same
//   text with each table's words as a paragraph, to tell the tables' share of the cost.

#include "App/AppDelegate.h"
#include "App/WhisperState.h"
#include "SummaryReporter.h"
#include "Views/Kit/HtmlView.h"
#include "Views/Recording/MarkdownConverter.h"
#include "Views/Recording/WaveView.h"
#include "WindowPaint.h"
#include "support/AppDelegateRig.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Nanoseconds of rendering the widget into the image, once.
double renderNanoseconds(QWidget& widget, QImage& image) {
    QElapsedTimer timer;
    timer.start();
    QPainter painter(&image);
    widget.render(&painter);
    painter.end();
    return double(timer.nsecsElapsed());
}

void BM_RecordingWindowWaveFrame(benchmark::State& state) {
    QTemporaryDir home;
    TestEnvironment::useHome(home.path());
    AppDelegateRig rig;
    rig.launch();
    WhisperState& whisper = *rig.delegate->whisperState();
    whisper.updateState(RecordingState::processing);
    rig.settle();
    WaveView wave(rig.delegate->recorder(), whisper);
    wave.resize(598, WaveValues::height);
    QWidget empty;
    empty.resize(wave.size());
    QImage image(wave.size(), QImage::Format_ARGB32_Premultiplied);
    double waveTotal = 0;
    double emptyTotal = 0;
    int frames = 0;
    for (auto _ : state) {
        wave.values().advancePhase(RecordingState::processing);
        waveTotal += renderNanoseconds(wave, image);
        emptyTotal += renderNanoseconds(empty, image);
        ++frames;
    }
    const auto coreShare = [&](double total) {
        return total / frames * WaveValues::ticksPerSecond / 1e9 * 100;
    };
    state.counters["frame_us"] = waveTotal / frames / 1e3;
    reportSummaryRow(state, "Recording window's wave at 75 frames/s, against an empty widget [% of a core]",
                     coreShare(waveTotal), coreShare(emptyTotal));
}

QString tenKilobytesOfMarkdown(bool withTables) {
    const QString table =
        withTables ? QStringLiteral("| Task | Owner | Due |\n|---|---|---|\n| Installer | Anna | Mon |\n"
                                    "| Notes | Marco | Tue |\n\n")
                   : QStringLiteral("Task, owner, due: installer, Anna, Mon; notes, Marco, Tue.\n\n");
    const QString section =
        QStringLiteral(
            "## Section %1\n\nThe **release** moves to *Friday*; ~~Thursday~~ is too early & risky "
            "<really>.\n\n- Anna checks the installer\n- Marco writes the notes\n  - and the summary\n\n") +
        table +
        QStringLiteral("> Ship it when it is ready.\n\n```\nmake check\n```\n\nSee [the "
                       "plan](https://example.org/plan).\n\n");
    QString text;
    for (int index = 1; text.toUtf8().size() < 10 * 1024; ++index) {
        text += section.arg(index);
    }
    return text;
}

void BM_RecordingWindowMarkdownLayout(benchmark::State& state) {
    const bool withTables = state.range(0) != 0;
    const QString markdown = tenKilobytesOfMarkdown(withTables);
    HtmlView view(DesktopActions{{}, [](const QUrl&) {}});
    view.setFixedWidth(598);
    view.resize(598, 600);
    double convertTotal = 0;
    double htmlTotal = 0;
    double plainTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        // A new text each run: the view does not lay out the same body twice.
        const QString text = markdown + QString::number(runs);
        QElapsedTimer timer;
        timer.start();
        const QString html = MarkdownConverter::convert(text, true);
        convertTotal += double(timer.nsecsElapsed());
        view.setBody(html);
        benchmark::DoNotOptimize(view.documentHeight());
        htmlTotal += double(timer.nsecsElapsed());
        timer.restart();
        view.setPlainText(text);
        benchmark::DoNotOptimize(view.documentHeight());
        plainTotal += double(timer.nsecsElapsed());
        ++runs;
    }
    // The height must be that of the text laid out at the view's width, less its scroll bar.
    if (view.document()->textWidth() != view.viewport()->width() ||
        view.viewport()->width() < view.width() - view.verticalScrollBar()->sizeHint().width()) {
        state.SkipWithError("the text was not laid out at the view's width");
        return;
    }
    state.counters["markdown_kb"] = double(markdown.toUtf8().size()) / 1024;
    state.counters["convert_ms"] = convertTotal / runs / 1e6;
    reportSummaryRow(state,
                     withTables
                         ? "Markdown of 10 KB converted and laid out, against laying out plain text [ms]"
                         : "The same Markdown with no table, against laying out plain text [ms]",
                     htmlTotal / runs / 1e6, plainTotal / runs / 1e6);
}

BENCHMARK(BM_RecordingWindowWaveFrame)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordingWindowMarkdownLayout)->Arg(1)->Arg(0)->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace
