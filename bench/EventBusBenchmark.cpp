// Cost of posting an application event to three observers, against calling the same three
// handlers directly: the ratio is the bus's overhead.

#include "Core/NotificationCenter.h"

#include <benchmark/benchmark.h>
#include <functional>
#include <vector>

namespace {

void directCalls(benchmark::State& state) {
    int counter = 0;
    // Three copies of one lambda share the counter by reference, so each pass of the timed loop
    // adds 3 to it.
    std::vector<std::function<void(const QVariant&)>> handlers(3, [&](const QVariant&) { ++counter; });
    const QVariant object(true);
    for (auto _ : state) {
        for (auto& handler : handlers) {
            handler(object);
        }
        benchmark::DoNotOptimize(counter);
    }
}
BENCHMARK(directCalls);

void postToThreeObservers(benchmark::State& state) {
    NotificationCenter center;
    int counter = 0;
    // Declared after the center and the counter, so the observations are destroyed before both.
    std::vector<Observation> observations;
    for (int index = 0; index < 3; ++index) {
        observations.push_back(
            center.addObserver(QStringLiteral("bench"), [&](const QVariant&) { ++counter; }));
    }
    // Registered under a name that is never posted, so the center also holds an observer that the
    // event is not meant for.
    observations.push_back(center.addObserver(QStringLiteral("other"), [&](const QVariant&) { ++counter; }));
    // Built before the timed loop, so creating the strings and the variant is not measured.
    const EventName name = QStringLiteral("bench");
    const QVariant object(true);
    for (auto _ : state) {
        center.post(name, object);
        benchmark::DoNotOptimize(counter);
    }
}
BENCHMARK(postToThreeObservers);

} // namespace
