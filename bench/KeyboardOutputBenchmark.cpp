// Time to type 1,000 characters key by key, against the pacing of 5 ms after every key event
// (10 ms per character, 20 ms with Shift): their ratio is the overhead of the
// typing loop. Keys go to a sink that only counts them, so nothing reaches a real display.

#include "App/KeyboardOutput.h"
#include "SummaryReporter.h"

#include <QString>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

namespace {

class CountingKeySink final : public KeySink {
public:
    bool postKey(int, bool) override {
        ++events;
        return true;
    }
    bool postCharacterKey(char32_t, bool) override {
        ++events;
        return true;
    }
    void putBackCharacterKeys() override {}
    std::vector<int> heldModifierKeys() override { return {}; }
    std::atomic<long> events{0};
};

QString thousandCharacters() {
    const QString sentence = QStringLiteral("Hello, World! Dictation types this line.\n");
    QString text;
    while (text.size() < 1000) {
        text += sentence;
    }
    return text.left(1000);
}

void typeThousandCharacters(benchmark::State& state) {
    const QString text = thousandCharacters();
    long expectedEvents = 0;
    for (const QChar c : text) {
        if (const auto key = KeyboardOutput::keyCharacter(QString(c))) {
            expectedEvents += key->needsShift ? 4 : 2;
        }
    }
    double measuredMs = 0;
    for (auto _ : state) {
        auto sink = std::make_shared<CountingKeySink>();
        KeyboardOutput output(sink, nullptr);
        const auto start = std::chrono::steady_clock::now();
        output.typeText(text);
        while (sink->events.load() < expectedEvents) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The last event is followed by its own pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(KeyboardOutput::eventDelayMs));
        measuredMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(measuredMs / 1000.0);
    }
    const double pacedMs = double(expectedEvents * KeyboardOutput::eventDelayMs);
    state.counters["events"] = double(expectedEvents);
    reportSummaryRow(state, "Typing 1,000 characters, against the pause after every key [ms]", measuredMs,
                     pacedMs);
}
BENCHMARK(typeThousandCharacters)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
