#pragma once

// A second on-device runner over llama.cpp, for callers that want streamed, sampled, chunked
// generation: prompts are formatted by a Template, a long input is split into overlapping chunks
// answered one after another, tokens are drawn with top-k, top-p and temperature from a seeded
// generator, generation stops at the end of the answer, at the stop sequence or when the output
// runs dry, and a full context slides its window instead of stopping. Characters spread over
// several tokens are assembled, and text that may begin the stop sequence is held back.
//
// Sampling and answering are isolated to the global actor Inference. One reply at a time per
// runner: do not start a second reply, applySettings or resetState while one runs.

#include "Foundation/Result.h"
#include "Modes/PieceStream.h"
#include "Modes/Template.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <llama.h>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class ParlaLLM {
public:
    using Token = llama_token;

    struct Options {
        std::optional<QString> path;
        Template promptTemplate;
        llama_model* model = nullptr; // taken over when given; then no file is loaded
        std::optional<QString> stopSequence;
        std::optional<std::uint32_t> seed; // default: a fresh random value
        std::int32_t topK = 40;
        float topP = 0.95f;
        float temp = 0.8f;
        std::int32_t maxTokenCount = 2048;
        std::int32_t nKeep = 24;
        int threads = 0; // 0: the processor count minus one
    };

    struct Settings {
        std::optional<QString> path;
        llama_model* model = nullptr;
        std::optional<std::optional<Template>> promptTemplate;
        std::optional<QString> stopSequence;
        std::optional<std::uint32_t> seed;
        std::optional<std::int32_t> topK;
        std::optional<float> topP;
        std::optional<float> temp;
        std::optional<std::int32_t> maxTokenCount;
        std::optional<std::int32_t> nKeep;
    };

    using PieceHandler = std::function<void(const QString& chunkAnswer, const QString& piece)>;
    using FinishHandler = std::function<void(const QString& answer)>;

    // Fails with "Failed to load model from path: <path>", or when the context can't be made.
    static Result<std::unique_ptr<ParlaLLM>, QString> create(Options options);
    ~ParlaLLM();
    ParlaLLM(const ParlaLLM&) = delete;
    ParlaLLM& operator=(const ParlaLLM&) = delete;

    void applySettings(const Settings& settings);
    void resetState();

    // Assigning a template takes over its stop sequence; no template means identity and no stop.
    void setTemplate(std::optional<Template> promptTemplate);
    const std::optional<Template>& promptTemplate() const { return template_; }
    QString preprocess(const QString& text) const { return preprocess_(text); }
    std::optional<QString> stopSequence() const;
    std::int32_t maxTokenCount() const { return maxTokenCount_; }
    std::int32_t totalTokenCount() const { return totalTokenCount_; }
    std::optional<std::int32_t> currentCount() const { return currentCount_; }
    std::int32_t nKeep() const { return nKeep_; }
    const llama_context_params& params() const { return params_; }

    std::vector<Token> tokensForText(const QString& text) const;
    QString textForTokens(const std::vector<Token>& tokens) const;
    QString pieceText(Token token);

    bool loadPrompt(const QString& prompt);
    // None when evaluating the token failed.
    std::optional<Token> sampleNextToken();
    // `text`, when given, receives the piece's text (the token's only conversion).
    bool emitPiece(Token token, PieceStream& stream, QString* text = nullptr);
    // The stop-sequence rules over one piece's text; false when the stop sequence is complete.
    bool emitText(const QString& text, PieceStream& stream);
    // Runs until a stop condition, or until the consumer cancels the stream.
    std::shared_ptr<PieceStream> generationStream(const QString& prompt);
    std::vector<QString> chunkInput(const QString& input);
    void generateReply(const QString& input, const PieceHandler& onPiece, const FinishHandler& onFinish);

    static llama_context_params makeContextParameters(llama_model* model, std::int32_t length,
                                                      std::uint32_t seed, int threads = 0);

private:
    ParlaLLM() = default;
    bool createContext();
    void freeContext();
    void allocateBatch();
    void setStopSequence(const std::optional<QString>& text);
    void produce(const QString& prompt, const std::shared_ptr<PieceStream>& stream);
    void joinProducer();

    llama_model* model_ = nullptr;
    std::function<QString(const QString&)> preprocess_ = [](const QString& text) { return text; };
    std::optional<Template> template_;
    std::int32_t topK_ = 40;
    float topP_ = 0.95f;
    float temp_ = 0.8f;
    QByteArray path_;
    llama_context* context_ = nullptr;
    llama_sampler* sampler_ = nullptr; // the context's generator, seeded with `seed_`
    std::optional<llama_batch> batch_;
    std::int32_t maxTokenCount_ = 0;
    std::int32_t totalTokenCount_ = 0;
    std::optional<QByteArray> stopSequence_;
    std::int32_t nKeep_ = 24;
    llama_context_params params_{};
    std::uint32_t seed_ = 0;
    int threads_ = 0;
    std::optional<std::int32_t> currentCount_;
    std::int32_t lastBatchCount_ = 0;
    QByteArray multibyteCharacter_;
    qsizetype matchIndex_ = 0;
    QByteArray heldBack_;
    bool backendAcquired_ = false;

    std::thread producer_;
    std::shared_ptr<PieceStream> currentStream_;
};
