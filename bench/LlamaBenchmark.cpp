// Generation speed of LlamaContext against a plain llama.cpp decode loop (greedy sampling, one
// token per decode) on the same model, prompt and thread count, alternating the two in one run,
// as the time per generated token. The model is PARLAVINETTO_LLAMA_MODEL when set (a larger
// model), else the tiny stories model of the shared models folder beside the checkout.

#include "Modes/LlamaContext.h"
#include "SummaryReporter.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <llama.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int generatedTokens = 128;
const char* const prompt = "Once upon a time";

QString modelPath() {
    const char* path = std::getenv("PARLAVINETTO_LLAMA_MODEL");
    return path && *path ? QString::fromLocal8Bit(path) : QStringLiteral(PARLAVINETTO_STORIES_MODEL);
}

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

    int run() {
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
int runActor(LlamaContext& context) {
    context.completionInit(QString::fromUtf8(prompt));
    const std::int32_t start = context.n_cur();
    context.setN_len(start + generatedTokens);
    while (context.n_cur() < context.n_len()) {
        benchmark::DoNotOptimize(context.completionLoop());
    }
    const int generated = context.n_cur() - start;
    context.clear();
    return generated;
}

void BM_LlamaContextAgainstDirectDecodeLoop(benchmark::State& state) {
    // Range 0: the thread count; 0 is the context's own choice for this machine.
    const int threads =
        state.range(0) > 0 ? int(state.range(0)) : LlamaContext::threadCount(LlamaContext::processorCount());
    const QString path = modelPath();
    if (path.isEmpty()) {
        state.SkipWithError(
            "no shared/models/stories260K.gguf beside the checkout, and PARLAVINETTO_LLAMA_MODEL unset");
        return;
    }
    LlamaContext::Parameters parameters;
    parameters.threads = threads;
    auto created = LlamaContext::createContext(path, parameters);
    DirectLoop direct(path, threads);
    if (!created || !direct.ok()) {
        state.SkipWithError("the model could not be loaded");
        return;
    }
    LlamaContext& actor = *created.value();
    double directSeconds = 0, actorSeconds = 0;
    long directTokens = 0, actorTokens = 0;
    for (auto _ : state) {
        auto begin = Clock::now();
        directTokens += direct.run();
        directSeconds += std::chrono::duration<double>(Clock::now() - begin).count();
        begin = Clock::now();
        actorTokens += runActor(actor);
        actorSeconds += std::chrono::duration<double>(Clock::now() - begin).count();
    }
    state.counters["threads"] = threads;
    state.counters["tokens_per_run"] = double(actorTokens) / double(state.iterations());
    const std::string threadCount = std::to_string(threads) + (threads == 1 ? " thread" : " threads");
    reportSummaryRow(state,
                     "Local language model, per generated token, " + threadCount +
                         (state.range(0) > 0 ? "" : " (its own choice)") + " [ms]",
                     1000.0 * actorSeconds / double(actorTokens),
                     1000.0 * directSeconds / double(directTokens));
}

} // namespace

BENCHMARK(BM_LlamaContextAgainstDirectDecodeLoop)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(5.0);
