// What a user waits for after the stop: from the toggle's second press until the text is in the
// focused text field of another application of the test session (the accessibility fixture,
// which reports its field's text), through the application delegate's own completion and
// delivery over the X clipboard and the synthetic paste key (XTest). 10 s of speech go to the
// sound-server double; the model is the generated test model.
//
// The program's log lines split the wait: "Starting transcribe of" once the recorder has drained
// its last buffers, "Creating transcription text file" once the recognition has ended.
//
// Baseline: whisper_full on the same audio with the program's parameters, plus a bare paste of
// the same text into the same field (the clipboard set, Ctrl+V through the same key sink).

#include "App/AppDelegate.h"
#include "App/KeyboardManager.h"
#include "App/KeyboardOutput.h"
#include "App/WhisperState.h"
#include "Core/AppSwitches.h"
#include "DirectWhisper.h"
#include "Foundation/Logging.h"
#include "Modes/ModeManager.h"
#include "Platform/linux/QtPasteboard.h"
#include "Platform/linux/XTestKeySink.h"
#include "Platform/linux/XkbKeyboardLayout.h"
#include "SpokenAudio.h"
#include "SummaryReporter.h"
#include "support/AppDelegateRig.h"
#include "support/AxFixtureProcess.h"
#include "support/DictationRig.h"
#include "support/TestEnvironment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The moments the pipeline's log lines mark, whichever thread writes them.
class PipelineMarks {
public:
    PipelineMarks() {
        Logging::shared().setLoggingCallback([this](const QString& line) {
            if (line.startsWith(QStringLiteral("Starting transcribe of"))) {
                recognitionStarted_ = Clock::now().time_since_epoch().count();
            } else if (line.startsWith(QStringLiteral("Creating transcription text file"))) {
                recognitionEnded_ = Clock::now().time_since_epoch().count();
            }
        });
    }
    ~PipelineMarks() { Logging::shared().setLoggingCallback(nullptr); }
    PipelineMarks(const PipelineMarks&) = delete;
    PipelineMarks& operator=(const PipelineMarks&) = delete;

    Clock::time_point recognitionStarted() const { return at(recognitionStarted_); }
    Clock::time_point recognitionEnded() const { return at(recognitionEnded_); }

private:
    static Clock::time_point at(const std::atomic<Clock::rep>& mark) {
        return Clock::time_point(Clock::duration(mark.load()));
    }
    std::atomic<Clock::rep> recognitionStarted_ = 0;
    std::atomic<Clock::rep> recognitionEnded_ = 0;
};

// The other application's text field and what lands in it.
class DeliveryTarget {
public:
    bool ready() { return field_.waitUntilReady(30000); }
    QString text() { return field_.reportedText(); }
    // Waits until the field's text is no longer `before`; the text added and when it was seen. The
    // event loop runs meanwhile, as the program's own would: this process owns the clipboard and
    // answers the field's requests for it.
    std::optional<std::pair<QString, Clock::time_point>> waitForDelivery(const QString& before) {
        if (!field_.waitForReportOtherThan(before, 60s)) {
            return std::nullopt;
        }
        const Clock::time_point seen = Clock::now();
        const QString now = text();
        return std::pair{now.startsWith(before) ? now.mid(before.size()) : now, seen};
    }

private:
    AxFixtureProcess field_{
        {QStringLiteral("--report"), QStringLiteral("--title"), QStringLiteral("Delivery target")}};
};

struct Dictation {
    double stopToPastedMs = 0;
    double drainMs = 0;
    double recognitionMs = 0;
    double recognitionEndToPastedMs = 0;
    QString text;
};

struct Baseline {
    double whisperMs = 0;
    double pasteMs = 0;
};

void BM_StopToTextPastedTenSeconds(benchmark::State& state) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs the test session's X display");
        return;
    }
    QTemporaryDir home;
    TestEnvironment::useHome(home.path());
    TestEnvironment::keepAddressesLocal();
    AppSwitches::completedOnboarding.write(true);
    std::shared_ptr<KeySink> keySink = XTestKeySink::create();
    std::shared_ptr<KeyboardLayout> keyboardLayout = XkbKeyboardLayout::create();
    if (!keySink || !keyboardLayout) {
        state.SkipWithError("the X server offers no XTEST");
        return;
    }
    DeliveryTarget target;
    if (!target.ready()) {
        state.SkipWithError("the text field of the other application did not get the focus");
        return;
    }
    AppDelegateRig rig(
        nullptr, nullptr, nullptr,
        AppDelegateRig::DesktopOutput{std::make_shared<QtPasteboard>(), keySink, keyboardLayout});
    rig.launch();
    const Model voice = rig.delegate->modeManager().getVoiceModel();
    if (!DictationRig::installWhisperModel(voice)) {
        state.SkipWithError("could not write the test model");
        return;
    }
    DirectWhisper direct(voice.localURL());
    if (!direct.ok()) {
        state.SkipWithError("could not load the test model");
        return;
    }
    WhisperState& whisper = *rig.delegate->whisperState();
    const auto waitForState = [&](RecordingState wanted) {
        return TestEnvironment::waitUntil([&] { return whisper.currentState() == wanted; }, 120s);
    };
    const std::vector<float> audio = spokenAudio(10.0);
    const PipelineMarks marks;

    // Why the last dictation or baseline could not be measured.
    std::string failure;
    const auto fail = [&](const char* why) {
        failure = why;
        return std::nullopt;
    };
    const auto dictate = [&]() -> std::optional<Dictation> {
        const QString before = target.text();
        rig.shortcuts->press(ShortcutName::toggleRecording);
        if (!waitForState(RecordingState::recording)) {
            return fail("the dictation did not start recording");
        }
        rig.feed(audio);
        rig.settle();
        const Clock::time_point stopped = Clock::now();
        rig.shortcuts->press(ShortcutName::toggleRecording);
        const auto delivered = target.waitForDelivery(before);
        if (!delivered) {
            return fail("the dictation pasted nothing into the other application's field");
        }
        if (!waitForState(RecordingState::complete)) {
            return fail("the dictation did not end");
        }
        const auto& [text, pasted] = *delivered;
        if (marks.recognitionStarted() < stopped || marks.recognitionEnded() < marks.recognitionStarted()) {
            return fail("the recognition's log lines are missing");
        }
        return Dictation{millisecondsBetween(stopped, pasted),
                         millisecondsBetween(stopped, marks.recognitionStarted()),
                         millisecondsBetween(marks.recognitionStarted(), marks.recognitionEnded()),
                         millisecondsBetween(marks.recognitionEnded(), pasted), text};
    };
    // The clipboard set and Ctrl+V, until the text is in the field [ms].
    const auto barePaste = [&](const QString& text) -> std::optional<double> {
        const QString before = target.text();
        const Clock::time_point started = Clock::now();
        QGuiApplication::clipboard()->setText(text);
        keySink->postKey(KeyboardOutput::controlKeyCode, true);
        keySink->postKey(KeyboardOutput::usVKeyCode, true);
        keySink->postKey(KeyboardOutput::usVKeyCode, false);
        keySink->postKey(KeyboardOutput::controlKeyCode, false);
        const auto delivered = target.waitForDelivery(before);
        if (!delivered || delivered->first != text) {
            return fail("the bare paste did not land in the other application's field");
        }
        return millisecondsBetween(started, delivered->second);
    };
    const auto baseline = [&](const QString& text) -> std::optional<Baseline> {
        const Clock::time_point started = Clock::now();
        if (!direct.transcribe(audio)) {
            return fail("whisper_full failed");
        }
        const Clock::time_point transcribed = Clock::now();
        const auto pasted = barePaste(text);
        if (!pasted) {
            return std::nullopt;
        }
        return Baseline{millisecondsBetween(started, transcribed), *pasted};
    };
    // The field's first key press loads its input method (a library and the compose table, some
    // milliseconds), which is no part of either delivery: the first measured one would pay it.
    if (!barePaste(QStringLiteral("warm-up"))) {
        state.SkipWithError(failure.c_str());
        return;
    }

    Dictation ours;
    Baseline bare;
    // The text of the last dictation, for a baseline that runs before the next one.
    QString lastText;
    bool oursFirst = true;
    for (auto _ : state) {
        std::optional<Dictation> dictation;
        std::optional<Baseline> measured;
        if (oursFirst || lastText.isEmpty()) {
            dictation = dictate();
            measured = dictation ? baseline(dictation->text) : std::nullopt;
        } else {
            measured = baseline(lastText);
            dictation = measured ? dictate() : std::nullopt;
        }
        oursFirst = !oursFirst;
        if (!dictation || !measured) {
            state.SkipWithError(failure.c_str());
            return;
        }
        lastText = dictation->text;
        ours.stopToPastedMs += dictation->stopToPastedMs;
        ours.drainMs += dictation->drainMs;
        ours.recognitionMs += dictation->recognitionMs;
        ours.recognitionEndToPastedMs += dictation->recognitionEndToPastedMs;
        bare.whisperMs += measured->whisperMs;
        bare.pasteMs += measured->pasteMs;
        state.SetIterationTime(dictation->stopToPastedMs / 1000.0);
    }
    const double runs = double(state.iterations());
    // The table orders rows by name: the whole wait, then its parts in the order they happen.
    reportSummaryRow(state, "Stop to pasted text, 10 s of speech, against whisper_full and a bare paste [ms]",
                     ours.stopToPastedMs / runs, (bare.whisperMs + bare.pasteMs) / runs);
    reportSummaryRow(state,
                     "Stop to pasted text: drain of the recorder until recognition, against the whole [ms]",
                     ours.drainMs / runs, ours.stopToPastedMs / runs);
    reportSummaryRow(state, "Stop to pasted text: recognition, against whisper_full directly [ms]",
                     ours.recognitionMs / runs, bare.whisperMs / runs);
    reportSummaryRow(state, "Stop to pasted text: until pasted after recognition, against a bare paste [ms]",
                     ours.recognitionEndToPastedMs / runs, bare.pasteMs / runs);
}

} // namespace

BENCHMARK(BM_StopToTextPastedTenSeconds)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
