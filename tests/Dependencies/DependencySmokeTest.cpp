// Proves that every third-party library is linked and does real work, not just that it was found.

#include "Speech/vad/OnnxRuntime.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <cmath>
#include <gtest/gtest.h>
#include <llama.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <numbers>
#include <string>
#include <vector>
#include <whisper.h>

namespace {

TEST(Dependencies, WhisperReportsItsSystemAndLanguages) {
    const std::string info = whisper_print_system_info();
    EXPECT_NE(info.find("CPU"), std::string::npos) << info;
    // Language ids start at 0 with English; the largest id shows that the full multilingual table
    // is linked in.
    EXPECT_EQ(whisper_lang_id("en"), 0);
    EXPECT_GT(whisper_lang_max_id(), 90);
}

TEST(Dependencies, LlamaLoadsTheTinyModel) {
    llama_backend_init();
    auto params = llama_model_default_params();
    // Only the vocabulary is read and the weights are skipped. That is enough to count the tokens
    // but not to run the model.
    params.vocab_only = true;
    // The deleter frees the model even when a failed ASSERT leaves the test early.
    std::unique_ptr<llama_model, decltype(&llama_model_free)> model(
        llama_model_load_from_file(PARLAVINETTO_STORIES_MODEL, params), &llama_model_free);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(llama_vocab_n_tokens(llama_model_get_vocab(model.get())), 512);
    llama_backend_free();
}

// Runs one window of 512 samples, 32 ms at 16000 Hz, and returns the first output value together
// with the shape of the state the model hands back. The state starts at zero on each call, so
// calls do not influence each other. The window is taken by value because CreateTensor needs a
// pointer to non-const data.
std::pair<float, std::vector<int64_t>> runSileroWindow(Ort::Session& session, std::vector<float> window) {
    const auto memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    std::vector<float> state(2 * 1 * 128, 0.0f);
    int64_t sampleRate = 16000;
    const std::array<int64_t, 2> inputShape{1, 512};
    const std::array<int64_t, 3> stateShape{2, 1, 128};
    const std::array<int64_t, 1> rateShape{1};
    std::vector<Ort::Value> inputs;
    // These tensors wrap the given memory without copying it. The window, the state and the sample
    // rate must therefore stay alive until Run has returned.
    inputs.push_back(
        Ort::Value::CreateTensor<float>(memory, window.data(), window.size(), inputShape.data(), 2));
    inputs.push_back(
        Ort::Value::CreateTensor<float>(memory, state.data(), state.size(), stateShape.data(), 3));
    inputs.push_back(Ort::Value::CreateTensor<int64_t>(memory, &sampleRate, 1, rateShape.data(), 1));
    // The names are matched to the tensors by position, so this order must follow the push_back
    // calls above, and the output order decides what outputs[0] and outputs[1] are.
    const char* inputNames[] = {"input", "state", "sr"};
    const char* outputNames[] = {"output", "stateN"};
    auto outputs = session.Run(Ort::RunOptions{nullptr}, inputNames, inputs.data(), 3, outputNames, 2);
    // Both results are copied out here, before the output tensors are destroyed with this
    // function's locals.
    return {outputs[0].GetTensorData<float>()[0], outputs[1].GetTensorTypeAndShapeInfo().GetShape()};
}

TEST(Dependencies, OnnxRuntimeRunsTheSpeechDetectionModel) {
    // Comes before the first Ort object, and is fatal because the rest of the test depends on the
    // runtime.
    ASSERT_TRUE(loadOnnxRuntime());
    Ort::Env env(ORT_LOGGING_LEVEL_WARNING, "smoke");
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(1);
    Ort::Session session(env, PARLAVINETTO_SILERO_VAD_MODEL, options);

    // Silence has to score low, which shows that the model computes something sensible and not
    // just that it loads.
    const auto [silence, stateShape] = runSileroWindow(session, std::vector<float>(512, 0.0f));
    EXPECT_EQ(stateShape, (std::vector<int64_t>{2, 1, 128}));
    EXPECT_GE(silence, 0.0f);
    EXPECT_LT(silence, 0.2f);

    std::vector<float> tone(512);
    for (size_t i = 0; i < tone.size(); ++i) {
        // A 440 Hz sine at 16000 Hz, about 14 periods in the window. It is loud but not speech, so
        // only the valid range of the probability is checked below.
        tone[i] = 0.9f * float(std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / 16000.0));
    }
    const auto [toneProbability, ignored] = runSileroWindow(session, tone);
    EXPECT_GE(toneProbability, 0.0f);
    EXPECT_LE(toneProbability, 1.0f);
}

TEST(Dependencies, CmarkRendersAGfmTable) {
    // The extensions must be registered first, or the lookup by name below returns null.
    cmark_gfm_core_extensions_ensure_registered();
    std::unique_ptr<cmark_parser, decltype(&cmark_parser_free)> parser(cmark_parser_new(CMARK_OPT_DEFAULT),
                                                                       &cmark_parser_free);
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
        cmark_syntax_extension* extension = cmark_find_syntax_extension(name);
        ASSERT_NE(extension, nullptr) << name;
        // Attached before any text is fed, because the parser recognises tables and strikethrough
        // only through its extensions.
        cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    const std::string markdown = "| a | b |\n|---|---|\n| 1 | ~~2~~ |\n";
    cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
    // Declared after the parser and so destroyed before it.
    std::unique_ptr<cmark_node, decltype(&cmark_node_free)> document(cmark_parser_finish(parser.get()),
                                                                     &cmark_node_free);
    // The extension list still belongs to the parser, which therefore has to outlive this call.
    char* html = cmark_render_html(document.get(), CMARK_OPT_DEFAULT,
                                   cmark_parser_get_syntax_extensions(parser.get()));
    // The C string is copied and freed before the checks, so a failing one cannot leak it.
    const std::string rendered(html);
    free(html);
    EXPECT_NE(rendered.find("<table>"), std::string::npos) << rendered;
    EXPECT_NE(rendered.find("<del>2</del>"), std::string::npos) << rendered;
}

TEST(Dependencies, NlohmannJsonRoundTripKeepsOrder) {
    // ordered_json keeps the order of insertion. The plain json type sorts its keys and would put
    // APIKey before providerID.
    nlohmann::ordered_json value = {{"providerID", "openai"}, {"APIKey", ""}, {"temperature", 0.5}};
    const auto text = value.dump();
    EXPECT_EQ(text, R"({"providerID":"openai","APIKey":"","temperature":0.5})");
    EXPECT_EQ(nlohmann::ordered_json::parse(text), value);
}

} // namespace
