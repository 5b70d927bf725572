// Generation speed of the local language model, as the time per generated token (greedy sampling,
// one token per decode). Two measures:
// - the context's own thread choice against the best of llama.cpp's plain decode loop at 1, 2, 4
//   and 8 threads on the same model and prompt, with the machine as it is and again with every
//   usable processor kept busy by spinning threads that the benchmark starts and stops itself;
// - the context's overhead: the context and the plain loop at the same thread count.
// Each iteration runs every contender once, in one run. The models: the tiny stories model of the
// shared models folder beside the checkout, and a larger one: PARLAVINETTO_LLAMA_MODEL when set,
// else a generated model of the llama architecture (GeneratedLlamaModel.h) written beside the
// benchmark program on its first run.

#include "Core/ComputeThreads.h"
#include "GeneratedLlamaModel.h"
#include "Modes/LlamaContext.h"
#include "SummaryReporter.h"

#include <QCoreApplication>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <llama.h>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const prompt = "Once upon a time";

QString storiesModelPath() {
    return QStringLiteral(PARLAVINETTO_STORIES_MODEL);
}

// PARLAVINETTO_LLAMA_MODEL, else the generated model; empty when neither can be had.
QString largerModelPath() {
    const char* named = std::getenv("PARLAVINETTO_LLAMA_MODEL");
    if (named && *named) {
        return QString::fromLocal8Bit(named);
    }
    const QString generated =
        QCoreApplication::applicationDirPath() + QStringLiteral("/generated-llama-q8.gguf");
    return GeneratedLlamaModel::ensure(storiesModelPath(), generated) ? generated : QString();
}

// Keeps every usable processor busy while it lives: one spinning thread per processor.
class BusyProcessors {
public:
    BusyProcessors() {
        const int count = readProcessors().usable;
        for (int index = 0; index < count; ++index) {
            threads_.emplace_back([this] {
                unsigned value = 1;
                while (!stop_.load(std::memory_order_relaxed)) {
                    value = value * 1664525u + 1013904223u;
                    benchmark::DoNotOptimize(value);
                }
            });
        }
        // Until the spinning threads run, the machine does not look busy.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ~BusyProcessors() {
        stop_ = true;
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    BusyProcessors(const BusyProcessors&) = delete;
    BusyProcessors& operator=(const BusyProcessors&) = delete;

private:
    std::atomic<bool> stop_ = false;
    std::vector<std::thread> threads_;
};

// The reference: llama.cpp's own calls, nothing around them.
class DirectLoop {
public:
    DirectLoop(const QString& path, int threads) {
        model_ = llama_model_load_from_file(path.toUtf8().constData(), llama_model_default_params());
        if (!model_) {
            return;
        }
        llama_context_params params = llama_context_default_params();
        params.n_ctx = 4096;
        params.n_batch = 2048;
        params.n_threads = threads;
        params.n_threads_batch = threads;
        context_ = llama_init_from_model(model_, params);
        sampler_ = llama_sampler_init_greedy();
    }
    ~DirectLoop() {
        if (sampler_)
            llama_sampler_free(sampler_);
        if (context_)
            llama_free(context_);
        if (model_)
            llama_model_free(model_);
    }
    bool ok() const { return context_ != nullptr; }
    void setThreads(int threads) { llama_set_n_threads(context_, threads, threads); }

    int run(int generatedTokens) {
        const llama_vocab* vocab = llama_model_get_vocab(model_);
        std::vector<llama_token> tokens(64);
        const int count = llama_tokenize(vocab, prompt, int(strlen(prompt)), tokens.data(), 64, true, false);
        tokens.resize(size_t(count));
        llama_memory_clear(llama_get_memory(context_), true);
        if (llama_decode(context_, llama_batch_get_one(tokens.data(), count)) != 0) {
            return 0;
        }
        int generated = 0;
        for (; generated < generatedTokens; ++generated) {
            llama_token token = llama_sampler_sample(sampler_, context_, -1);
            if (llama_vocab_is_eog(vocab, token)) {
                break;
            }
            char piece[64];
            benchmark::DoNotOptimize(llama_token_to_piece(vocab, token, piece, sizeof piece, 0, false));
            if (llama_decode(context_, llama_batch_get_one(&token, 1)) != 0) {
                break;
            }
        }
        return generated;
    }

private:
    llama_model* model_ = nullptr;
    llama_context* context_ = nullptr;
    llama_sampler* sampler_ = nullptr;
};

// The loop of the local language-model state: n_cur and n_len read before every step. The
// stories model never ends a story within the budget, so it takes as many steps as the reference.
int runActor(LlamaContext& context, int generatedTokens) {
    context.completionInit(QString::fromUtf8(prompt));
    const std::int32_t start = context.n_cur();
    context.setN_len(start + generatedTokens);
    for (std::int32_t before = -1; context.n_cur() < context.n_len() && context.n_cur() != before;) {
        before = context.n_cur();
        benchmark::DoNotOptimize(context.completionLoop());
    }
    const int generated = context.n_cur() - start;
    context.clear();
    return generated;
}

// Seconds and tokens of one contender over the iterations.
struct Tally {
    double seconds = 0;
    long tokens = 0;

    template <typename Run> void time(Run run) {
        const auto begin = Clock::now();
        tokens += run();
        seconds += std::chrono::duration<double>(Clock::now() - begin).count();
    }
    double millisecondsPerToken() const {
        return tokens > 0 ? 1000.0 * seconds / double(tokens) : std::numeric_limits<double>::infinity();
    }
};

struct ModelUnderTest {
    const char* name;
    QString path;
    int generatedTokens;
};

ModelUnderTest modelUnderTest(int index) {
    if (index == 0) {
        return {"the stories model", storiesModelPath(), 64};
    }
    const bool named = std::getenv("PARLAVINETTO_LLAMA_MODEL") && *std::getenv("PARLAVINETTO_LLAMA_MODEL");
    return {named ? "PARLAVINETTO_LLAMA_MODEL" : "a generated 150M model", largerModelPath(), 32};
}

void BM_LlamaThreadChoiceAgainstTheBestThreadCount(benchmark::State& state) {
    // Range 0: the model (0 the stories model, 1 the larger one); range 1: 1 with every processor busy.
    const ModelUnderTest model = modelUnderTest(int(state.range(0)));
    const bool busy = state.range(1) != 0;
    if (model.path.isEmpty()) {
        state.SkipWithError("the model could not be found or generated");
        return;
    }
    auto created = LlamaContext::createContext(model.path);
    DirectLoop direct(model.path, 1);
    if (!created || !direct.ok()) {
        state.SkipWithError("the model could not be loaded");
        return;
    }
    LlamaContext& actor = *created.value();
    const std::vector<int> threadCounts = {1, 2, 4, 8};
    std::vector<Tally> directTallies(threadCounts.size());
    Tally actorTally;
    std::optional<BusyProcessors> load;
    if (busy) {
        load.emplace();
    }
    for (auto _ : state) {
        for (size_t index = 0; index < threadCounts.size(); ++index) {
            direct.setThreads(threadCounts[index]);
            directTallies[index].time([&] { return direct.run(model.generatedTokens); });
        }
        actorTally.time([&] { return runActor(actor, model.generatedTokens); });
    }
    load.reset();
    size_t best = 0;
    for (size_t index = 1; index < threadCounts.size(); ++index) {
        if (directTallies[index].millisecondsPerToken() < directTallies[best].millisecondsPerToken()) {
            best = index;
        }
    }
    state.counters["chosen_threads"] = actor.threadCount();
    state.counters["best_threads"] = threadCounts[best];
    for (size_t index = 0; index < threadCounts.size(); ++index) {
        state.counters["ms_at_" + std::to_string(threadCounts[index])] =
            directTallies[index].millisecondsPerToken();
    }
    reportSummaryRow(state,
                     std::string("Local language model, ") + model.name +
                         (busy ? ", every processor busy" : ", machine as it is") +
                         ": per generated token with its own thread choice, against the best of llama.cpp "
                         "at 1, 2, 4 and 8 threads [ms]",
                     actorTally.millisecondsPerToken(), directTallies[best].millisecondsPerToken());
}

void BM_LlamaContextAgainstDirectDecodeLoop(benchmark::State& state) {
    // Range 0: the thread count of both.
    const int threads = int(state.range(0));
    const ModelUnderTest model = modelUnderTest(0);
    LlamaContext::Parameters parameters;
    parameters.threads = threads;
    auto created = LlamaContext::createContext(model.path, parameters);
    DirectLoop direct(model.path, threads);
    if (!created || !direct.ok()) {
        state.SkipWithError("the model could not be loaded");
        return;
    }
    LlamaContext& actor = *created.value();
    Tally directTally, actorTally;
    for (auto _ : state) {
        directTally.time([&] { return direct.run(128); });
        actorTally.time([&] { return runActor(actor, 128); });
    }
    const std::string threadCount = std::to_string(threads) + (threads == 1 ? " thread" : " threads");
    reportSummaryRow(state,
                     "Local language model, the stories model: per generated token at " + threadCount +
                         ", against llama.cpp's plain decode loop at " + threadCount + " [ms]",
                     actorTally.millisecondsPerToken(), directTally.millisecondsPerToken());
}

} // namespace

BENCHMARK(BM_LlamaContextAgainstDirectDecodeLoop)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(5.0);
// The rows with the machine as it is first: the busy rows' load is gone before the next benchmark.
BENCHMARK(BM_LlamaThreadChoiceAgainstTheBestThreadCount)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
