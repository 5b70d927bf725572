// What a user waits for after the stop when the mode rewrites the text with a cloud chat model and
// reads the window in front: from the toggle's second press until the chat request reaches the chat
// service, with Chromium in front showing a page of 5,000 elements (started after the desktop's
// accessibility switch went on), through the application delegate with the real AT-SPI backend.
// The speech and chat services are fixture servers on 127.0.0.1 that answer at once, so the wait is
// the reading of the page and the prompt. Needs Chromium and the test session's display and
// accessibility bus; skips without.
//
// Baseline: one capture of the names in the same page (AxManager::collectNamesAndUsernames), the
// least a dictation that puts them into its prompt waits for; measured in the same iteration.

#include "App/AppDelegate.h"
#include "App/KeyboardManager.h"
#include "App/WhisperState.h"
#include "Context/AxManager.h"
#include "Core/AppSwitches.h"
#include "Core/ProviderAddresses.h"
#include "Models/Model.h"
#include "Modes/ModeManager.h"
#include "Modes/ParlavinettoServiceKey.h"
#include "Platform/HeuristicNameTagger.h"
#include "Platform/linux/AtspiAxBackend.h"
#include "Platform/linux/AtspiStatusSwitch.h"
#include "Platform/linux/network/QtHttpClient.h"
#include "Platform/linux/X11Workspace.h"
#include "Speech/CloudSpeechSettings.h"
#include "Speech/CloudSpeechWiring.h"
#include "SummaryReporter.h"
#include "support/AppDelegateRig.h"
#include "support/DesktopBrowser.h"
#include "support/FixtureHttpServer.h"
#include "support/SpeechSamples.h"
#include "support/SpeechServiceAnswers.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using namespace std::chrono_literals;
using Reply = FixtureHttpServer::Reply;

// 1,250 list items, each a paragraph with a link and a button: 5,000 elements.
QByteArray fiveThousandElementPage() {
    QByteArray page = "<!doctype html><html><head><meta charset=\"utf-8\"><title>Long thread</title></head>"
                      "<body><h1>Long thread</h1><ul>";
    for (int i = 1; i <= 1250; ++i) {
        const QByteArray n = QByteArray::number(i);
        page += "<li><p>Reply " + n + " from Ada Lovelace about the analytical engine <a href=\"#r" + n +
                "\">link " + n + "</a> <button>Answer " + n + "</button></p></li>";
    }
    return page + "</ul></body></html>";
}

// The desktop's accessibility switch on for the benchmark, as it was afterwards.
class SwitchedOn {
public:
    SwitchedOn() : before_(AtspiStatusSwitch::isEnabled()) {
        on_ = before_ && AtspiStatusSwitch::setEnabled(true);
    }
    ~SwitchedOn() {
        if (before_) {
            AtspiStatusSwitch::setEnabled(*before_);
        }
    }
    SwitchedOn(const SwitchedOn&) = delete;
    SwitchedOn& operator=(const SwitchedOn&) = delete;
    bool on() const { return on_; }

private:
    std::optional<bool> before_;
    bool on_ = false;
};

double millisecondsOf(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

void BM_StopToChatRequestOnALargePage(benchmark::State& state) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs the test session's X display");
        return;
    }
    if (DesktopBrowser::executable(DesktopBrowser::Kind::chromium).isEmpty()) {
        state.SkipWithError("needs Chromium");
        return;
    }
    QTemporaryDir home;
    TestEnvironment::useHome(home.path());
    TestEnvironment::keepAddressesLocal();
    AppSwitches::completedOnboarding.write(true);
    const SwitchedOn accessibility;
    if (!accessibility.on()) {
        state.SkipWithError("needs the accessibility bus of the test session");
        return;
    }
    FixtureHttpServer http;
    if (!http.start()) {
        state.SkipWithError("the fixture server did not start");
        return;
    }
    http.setReply("GET", "/thread.html",
                  Reply::text(200, fiveThousandElementPage(), "text/html; charset=utf-8"));
    http.setReply("POST", "/v1/listen",
                  Reply::text(200, SpeechServiceAnswers::prerecorded("Hello."), "application/json"));
    http.setReply("POST", "/v1/chat/completions",
                  Reply::chunked(200, {"data: {\"choices\":[{\"delta\":{\"content\":\"Hello.\"}}]}\n\n",
                                       "data: [DONE]\n\n"}));
    CloudSpeechSettings::speechServiceAddress.write(http.baseUrl());
    ProviderAddressKeys::parlavinetto.write(http.baseUrl());

    DesktopBrowser chromium(DesktopBrowser::Kind::chromium);
    if (!chromium.start(http.baseUrl() + QStringLiteral("/thread.html")) ||
        !TestEnvironment::waitUntil([&] { return chromium.inFront(); }, 60s)) {
        state.SkipWithError("Chromium did not come to the front");
        return;
    }
    AppDelegateRig rig(std::make_shared<QtHttpClient>(), std::make_shared<AtspiAxBackend>(),
                       std::make_shared<HeuristicNameTagger>());
    rig.workspace->frontmost = X11Workspace().frontmostApplication();
    if (!rig.workspace->frontmost || rig.workspace->frontmost->processIdentifier != chromium.processId()) {
        state.SkipWithError("Chromium is not the frontmost application");
        return;
    }
    if (!rig.secrets->store(speechServiceKeyAccount, QStringLiteral("speech"),
                            QStringLiteral("speech-key")) ||
        !rig.secrets->store(ParlavinettoServiceKey::keyringAccount, QStringLiteral("service"),
                            QStringLiteral("service-key"))) {
        state.SkipWithError("the keys could not be stored");
        return;
    }
    rig.launch();
    AxManager& ax = rig.delegate->axManager();
    const auto captureOnce = [&]() -> std::optional<std::pair<double, QStringList>> {
        QElapsedTimer clock;
        clock.start();
        QFuture<QStringList> names = ax.collectNamesAndUsernames();
        if (!TestEnvironment::waitUntil([&] { return names.isFinished(); }, 60s) ||
            names.resultCount() == 0) {
            return std::nullopt;
        }
        return std::pair{millisecondsOf(clock), names.result()};
    };
    // Chromium builds the page's tree in the background once a client asks for it.
    if (!TestEnvironment::waitUntil(
            [&] {
                const auto capture = captureOnce();
                return capture && capture->second.contains(QStringLiteral("Lovelace"));
            },
            90s)) {
        state.SkipWithError("the page's names could not be read");
        return;
    }

    ModeManager& modes = rig.delegate->modeManager();
    Mode mode = modes.createMode(QStringLiteral("Rewrite with context"));
    mode.voiceModelID = Model::pvDeepgramNova2().id;
    mode.languageModelEnabled = true;
    mode.languageModelID = Model::pvGpt4oMini().id;
    mode.contextFromActiveApplication = true;
    if (!modes.saveMode(mode)) {
        state.SkipWithError("the mode could not be saved");
        return;
    }
    modes.setActiveMode(mode.key, false);
    rig.settle();
    WhisperState& whisper = *rig.delegate->whisperState();
    const auto waitForState = [&](RecordingState wanted) {
        return TestEnvironment::waitUntil([&] { return whisper.currentState() == wanted; }, 120s);
    };
    const std::vector<float> audio = SpeechSamples::tone(1.0, 440.0, 0.3f);

    double ours = 0;
    double baseline = 0;
    for (auto _ : state) {
        const int chatRequestsBefore = http.requestCount("POST", "/v1/chat/completions");
        rig.shortcuts->press(ShortcutName::toggleRecording);
        if (!waitForState(RecordingState::recording)) {
            state.SkipWithError("the dictation did not start recording");
            return;
        }
        rig.feed(audio);
        rig.settle();
        QElapsedTimer sinceStop;
        sinceStop.start();
        rig.shortcuts->press(ShortcutName::toggleRecording);
        if (!TestEnvironment::waitUntil(
                [&] { return http.requestCount("POST", "/v1/chat/completions") > chatRequestsBefore; },
                120s)) {
            state.SkipWithError("no chat request was made");
            return;
        }
        const double stopToRequest = millisecondsOf(sinceStop);
        if (!waitForState(RecordingState::complete)) {
            state.SkipWithError("the dictation did not end");
            return;
        }
        state.PauseTiming();
        const auto capture = captureOnce();
        state.ResumeTiming();
        if (!capture) {
            state.SkipWithError("the capture of the page did not end");
            return;
        }
        ours += stopToRequest;
        baseline += capture->first;
        state.SetIterationTime(stopToRequest / 1000.0);
    }
    const double runs = double(state.iterations());
    reportSummaryRow(state,
                     "Stop to chat request, 5,000-element page in Chromium, against one capture of it [ms]",
                     ours / runs, baseline / runs);
}

} // namespace

BENCHMARK(BM_StopToChatRequestOnALargePage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
