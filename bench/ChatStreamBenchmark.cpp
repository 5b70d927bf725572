// Reading a streamed chat reply whose one line arrives in many small network chunks: the cost of
// a 1 MiB line against a 64 KiB line, both in 1 KiB chunks. Counter "ratio" is the long line's
// time over the short line's, measured in this run. Reading only each chunk's new bytes keeps it
// in the order of the ratio of the sizes (16; somewhat more once the long line no longer fits the
// processor's caches), where rescanning the unfinished line on every chunk makes it grow with
// their square (256).

#include "Modes/ChatStreamReader.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

double secondsToRead(qsizetype lineBytes) {
    const QByteArray chunk(1024, 'x');
    const auto start = std::chrono::steady_clock::now();
    ChatStreamReader reader(ChatStreamReader::Style::openAI);
    reader.feed("data: ");
    for (qsizetype fed = 6; fed + chunk.size() < lineBytes; fed += chunk.size()) {
        reader.feed(chunk);
    }
    reader.feed("\n");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void readOneLongLineInSmallChunks(benchmark::State& state) {
    double shortTotal = 0;
    double longTotal = 0;
    for (auto _ : state) {
        shortTotal += secondsToRead(64 * 1024);
        longTotal += secondsToRead(ChatStreamReader::maximumLineBytes);
    }
    state.counters["ratio"] = longTotal / shortTotal;
}

} // namespace

BENCHMARK(readOneLongLineInSmallChunks)->Unit(benchmark::kMillisecond);
